// `releases`: the app's deployment history, in the server's order.
#include "commands/app/app.h"
#include "commands/handlers.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_releases(const Cli& cli, Output& out) {
    auto target = resolve_app_target(cli);
    if (!target) return fail(std::move(target).error());
    auto reply = target->api.get(target->base + "/deployments");
    if (!reply) return fail(std::move(reply).error());
    if (!out.json) {
        for (const std::string& line : views::release_lines(*reply)) out.line(line);
    }
    out.success(*reply);
    return {};
}

}  // namespace tavro
