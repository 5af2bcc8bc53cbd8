// `status`: phase, version, replicas, URL and message of one app.
#include "commands/app/app.h"
#include "commands/handlers.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_status(const Cli& cli, Output& out) {
    auto target = resolve_app_target(cli);
    if (!target) return fail(std::move(target).error());
    auto app = target->api.get(target->base);
    if (!app) return fail(std::move(app).error());
    for (const std::string& line : views::status_lines(target->app, *app)) out.line(line);
    out.success(*app);
    return {};
}

}  // namespace tavro
