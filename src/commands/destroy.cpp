// `destroy`: deletes the app after a confirmation (or --yes).
#include <fmt/format.h>

#include "commands/handlers.h"
#include "commands/prompt.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_destroy(const Cli& cli, bool yes, Output& out) {
    // The names first; nothing is sent before the confirmation.
    auto manifest = load_app_toml();
    const AppToml* m = manifest ? &*manifest : nullptr;
    auto project = resolve_project(cli, m);
    if (!project) return fail(std::move(project).error());
    auto app = resolve_app(cli, m);
    if (!app) return fail(std::move(app).error());

    if (!yes) {
        if (out.json)
            return fail(CliError::usage("refusing to destroy without --yes in --json mode"));
        auto answer = prompt(fmt::format(
            "Destroy app '{}'? This deletes its pods, ingress, and domains. [y/N]: ", *app));
        if (!answer) return fail(std::move(answer).error());
        if (!is_yes(*answer)) return fail(CliError::usage("aborted"));
    }

    auto api = Api::connect(cli);
    if (!api) return fail(std::move(api).error());
    auto id = app_id_by_name(*api, *project, *app);
    if (!id) return fail(std::move(id).error());
    // Any successful reply means the deletion was accepted; its body is not read.
    TAVRO_TRY(api->send_unread("DELETE", app_base(*project, *id)));
    out.line(fmt::format("✓ Destroying {} (teardown is level-triggered).", *app));
    out.success(Json{{"app", *app}, {"destroying", true}});
    return {};
}

}  // namespace tavro
