// `rollback`: asks the platform to go back to an earlier version.
#include <fmt/format.h>

#include "commands/app/app.h"
#include "commands/handlers.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_rollback(const Cli& cli, const OptI64& to, Output& out) {
    auto target = resolve_app_target(cli);
    if (!target) return fail(std::move(target).error());
    auto reply = target->api.post(target->base + "/rollback", views::rollback_body(to));
    if (!reply) return fail(std::move(reply).error());
    std::int64_t version = json_i64(*reply, "/status/currentVersion").value_or(0);
    out.line(fmt::format("✓ Rolled back {} to v{}.", target->app, version));
    out.success(*reply);
    return {};
}

}  // namespace tavro
