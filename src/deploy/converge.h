#pragma once
// Following a deployed app until it runs, fails or runs out of time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/expected.h"
#include "core/json.h"
#include "core/output.h"
#include "session/api.h"
#include "session/routes.h"

namespace tavro::deploy {

using MonoClock = std::chrono::steady_clock;

// `now` plus `secs` seconds; a point beyond the clock's range saturates at its end.
MonoClock::time_point deadline_after(MonoClock::time_point now, std::int64_t secs);

// Polls `fetch` (no delay before the first call, 2 seconds between calls), emitting a
// status event whenever the status line changes, until the phase is "Running" or
// "Failed" or the deadline has passed; returns the last app object. A failed fetch
// ends the wait with its error. The deadline is on the monotonic clock of
// platform::clock(), which also sleeps.
Result<JsonDocument> converge_loop(const std::function<Result<JsonDocument>()>& fetch,
                                   MonoClock::time_point deadline, const Output& out);

// The wait on the app `id` of the project (GET routes::app).
Result<JsonDocument> wait_for_converge(const session::Api& api, const std::string& project,
                                       const session::ServerId& id, MonoClock::time_point deadline,
                                       const Output& out);

}  // namespace tavro::deploy
