// `scale`: patches the app's replica count and/or instance size on the platform.
#include <fmt/format.h>

#include "commands/app/app.h"
#include "commands/handlers.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_scale(const Cli& cli, const OptI64& replicas, const OptText& size, Output& out) {
    if (!replicas && !size)
        return fail(CliError::usage("nothing to scale — pass --replicas and/or --size"));
    auto target = resolve_app_target(cli);
    if (!target) return fail(std::move(target).error());
    auto reply = target->api.patch(target->base, views::scale_body(replicas, size));
    if (!reply) return fail(std::move(reply).error());
    out.line(fmt::format("✓ Scaled {}.", target->app));
    out.success(*reply);
    return {};
}

}  // namespace tavro
