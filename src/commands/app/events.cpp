// `events`: the reconciler's timeline of one app, once or followed.
#include <chrono>
#include <cstdio>
#include <set>

#include "commands/app/app.h"
#include "commands/handlers.h"
#include "platform/sleep.h"
#include "session/resolve.h"

namespace tavro {

namespace {
constexpr std::chrono::seconds kFollowInterval{2};
}  // namespace

Status cmd_events(const Cli& cli, bool follow, Output& out) {
    auto target = resolve_app_target(cli);
    if (!target) return fail(std::move(target).error());
    const std::string path = target->base + "/events";
    std::set<std::string> seen;
    for (;;) {
        auto reply = target->api.get(path);
        if (!reply) return fail(std::move(reply).error());
        if (reply->is_array()) {
            for (const Json& event : *reply) {
                if (!seen.insert(views::event_key(event)).second) continue;
                if (out.json) {
                    out.raw_out(dump_compact(event) + "\n");
                } else {
                    out.line(views::event_line(event));
                }
            }
        }
        if (!follow) break;
        // Nobody reads any more (a closed pipe): polling on would never end.
        if (std::ferror(stdout))
            return fail(CliError::failure("stdout is closed; stopped following"));
        platform::sleep_for(kFollowInterval);
    }
    out.success(Json{{"app", target->app}, {"count", seen.size()}});
    return {};
}

}  // namespace tavro
