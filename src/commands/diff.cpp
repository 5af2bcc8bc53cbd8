// `diff`: the manifest's image and replica count against the platform's desired state.
#include "commands/app/app.h"
#include "commands/handlers.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_diff(const Cli& cli, Output& out) {
    auto manifest = load_app_toml();
    if (!manifest) return fail(std::move(manifest).error());
    auto project = resolve_project(cli, &*manifest);
    if (!project) return fail(std::move(project).error());
    auto api = Api::connect(cli);
    if (!api) return fail(std::move(api).error());
    // The manifest names the app; -a/--app does not apply here.
    auto id = app_id_by_name(*api, *project, manifest->app);
    if (!id) return fail(std::move(id).error());
    auto app = api->get(app_base(*project, *id));
    if (!app) return fail(std::move(app).error());

    Json diff = views::manifest_diff(*manifest, *app);
    if (diff.empty()) {
        out.line("✓ app.toml matches the server's desired state.");
    } else {
        for (const Json& d : diff) out.line(views::diff_line(d));
    }
    bool in_sync = diff.empty();
    out.success(Json{{"diff", std::move(diff)}, {"inSync", in_sync}});
    return {};
}

}  // namespace tavro
