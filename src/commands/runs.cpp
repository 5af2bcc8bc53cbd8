// `runs`: the app's one-off runs, in the server's order.
#include "commands/app/app.h"
#include "commands/handlers.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_runs(const Cli& cli, Output& out) {
    auto target = resolve_app_target(cli);
    if (!target) return fail(std::move(target).error());
    auto reply = target->api.get(target->base + "/runs");
    if (!reply) return fail(std::move(reply).error());
    if (!out.json) {
        for (const std::string& line : views::run_lines(*reply)) out.line(line);
    }
    out.success(*reply);
    return {};
}

}  // namespace tavro
