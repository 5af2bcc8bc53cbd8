// Waiting until an ordered database is ready: a poll every 2 seconds for at most
// 180 seconds of wall-clock time.
#include <fmt/format.h>

#include <limits>

#include "commands/pg/pg.h"

namespace tavro {

Result<std::string> pg_wait_ready(const std::function<Result<PgPoll>()>& poll,
                                  const std::string& name, const PgClock& clock) {
    const std::int64_t start = clock.now();
    const std::int64_t deadline = start > std::numeric_limits<std::int64_t>::max() - kPgReadySecs
                                      ? std::numeric_limits<std::int64_t>::max()
                                      : start + kPgReadySecs;
    for (;;) {
        auto seen = poll();
        if (!seen) return fail(std::move(seen).error());
        if (seen->phase == "Ready" && !seen->vip.empty()) return seen->vip;
        if (seen->phase == "Failed") {
            return fail(CliError::failure(
                fmt::format("provisioning failed: {}", seen->message.value_or("unknown"))));
        }
        if (clock.now() > deadline) {
            return fail(CliError::make(
                Exit::DeployFailed,
                fmt::format("timed out waiting for {} (phase {})", name, seen->phase)));
        }
        clock.sleep(kPgPollInterval);
    }
}

}  // namespace tavro
