// `run`: starts a one-off job for the app; it does not wait for the job.
#include <fmt/format.h>

#include "commands/app/app.h"
#include "commands/handlers.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_run(const Cli& cli, const OptText& image, const Texts& command, Output& out) {
    Texts words = views::run_words(command);
    auto target = resolve_app_target(cli);
    if (!target) return fail(std::move(target).error());
    auto reply = target->api.post(target->base + "/runs", views::run_body(words, image));
    if (!reply) return fail(std::move(reply).error());
    std::string name = json_string(*reply, "/name").value_or("");
    out.line(fmt::format("✓ Started run {} for {}.", name, target->app));
    out.success(*reply);
    return {};
}

}  // namespace tavro
