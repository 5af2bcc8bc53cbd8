/*
 * Computes deadlines and follows an app until its status settles. deadline_after clamps the
 * deadline to the clock's range. converge_loop fetches, builds a one-line status and emits it only
 * when it changes. It stops on a terminal phase, a passed deadline or a fetch error.
 * wait_for_converge binds the fetch to a GET of the app's route.
 */
#include "deploy/converge.h"

#include <fmt/format.h>

#include "core/text.h"
#include "platform/clock.h"
#include "session/routes.h"

namespace tavro::deploy {

using session::Api;
using session::ServerId;
namespace routes = session::routes;

MonoClock::time_point deadline_after(MonoClock::time_point now, std::int64_t secs) {
    using Dur = MonoClock::duration;
    // A non-positive duration gives a deadline already reached, so the loop fetches once and
    // returns.
    if (secs <= 0) return now;
    // The room left to the clock's end, in whole seconds, is compared first so that now plus secs
    // cannot overflow.
    const auto max_secs =
        std::chrono::duration_cast<std::chrono::seconds>(MonoClock::time_point::max() - now);
    if (secs >= max_secs.count()) return MonoClock::time_point::max();
    return now + std::chrono::duration_cast<Dur>(std::chrono::seconds(secs));
}

Result<JsonDocument> converge_loop(const std::function<Result<JsonDocument>()>& fetch,
                                   MonoClock::time_point deadline, const Output& out) {
    // The status line is never empty (at least "Unknown (0 ready)"), so the first status is always
    // emitted.
    std::string last_line;
    for (;;) {
        TAVRO_TRY_ASSIGN(JsonDocument doc, fetch());

        std::string phase = json_string(doc, "/status/phase").value_or("Unknown");
        std::int64_t ready = json_i64(doc, "/status/replicasReady").value_or(0);
        std::string message = json_string(doc, "/status/message").value_or("");

        // The phase and the message are the platform's texts, shown escaped.
        std::string line = fmt::format("{} ({} ready)", shown(phase), ready);
        if (!message.empty()) line += " — " + shown(message);
        if (line != last_line) {
            out.event("  " + line,
                      Json{{"message", message}, {"phase", phase}, {"replicasReady", ready}});
            last_line = line;
        }

        if (phase == "Running" || phase == "Failed") return doc;
        // The deadline is checked only after a fetch, so a timeout still returns the freshest app
        // object. The caller tells a timeout apart by the phase.
        if (platform::clock().monotonic() >= deadline) return doc;
        platform::clock().sleep(platform::kPollInterval);
    }
}

Result<JsonDocument> wait_for_converge(const Api& api, const std::string& project,
                                       const ServerId& id, MonoClock::time_point deadline,
                                       const Output& out) {
    const std::string path = routes::app(project, id);
    // The lambda captures api and path by reference; both outlive converge_loop, which returns
    // before this function does.
    return converge_loop([&] { return api.get(path); }, deadline, out);
}

}  // namespace tavro::deploy
