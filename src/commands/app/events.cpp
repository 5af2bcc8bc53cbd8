// `events`: the reconciler's timeline of one app, once or followed.
#include <chrono>
#include <cstdio>
#include <set>

#include "commands/app/app.h"
#include "platform/clock.h"
#include "session/resolve.h"

namespace tavro {

namespace views {

// Two events are the same event when their "/at" and "/kind" match, e.g. at 42 with kind "Scaled"
// gives "42-Scaled". A missing field counts as 0 or "".
std::string event_key(const Json& event) {
    return std::to_string(json_i64(event, "/at").value_or(0)) + "-" +
           json_string(event, "/kind").value_or("");
}

std::string event_line(const Json& event) {
    return json_string(event, "/kind").value_or("") + "  " +
           json_string(event, "/message").value_or("");
}

}  // namespace views

namespace {
constexpr std::chrono::seconds kFollowInterval{2};
}  // namespace

// Each pass fetches the whole list again, and `seen` persists across passes so only unseen keys
// print. The final count is the number of distinct keys.
Status run(const Cli& cli, const cmd::Events& c, Output& out) {
    auto target = resolve_app_target(cli);
    if (!target) return fail(std::move(target).error());
    const std::string path = target->base + "/events";
    std::set<std::string> seen;
    for (;;) {
        auto reply = target->api.get(path);
        if (!reply) return fail(std::move(reply).error());
        // A non-array reply prints nothing but still counts as a pass.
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
        if (!c.follow) break;
        // Nobody reads any more (a closed pipe): polling on would never end.
        if (std::ferror(stdout))
            return fail(CliError::failure("stdout is closed; stopped following"));
        // Runs only when following, between passes.
        platform::clock().sleep(kFollowInterval);
    }
    out.success(Json{{"app", target->app}, {"count", seen.size()}});
    return {};
}

}  // namespace tavro
