#pragma once
// Time as the program's waits see it: the wall clock, the monotonic clock and sleeping.
// Every poll loop (deploy convergence, `pg create`, device pairing, following events and
// logs) reads the time and sleeps through clock(). Tests install a virtual clock
// in-process so that a wait runs without real waiting; nothing outside a test can change
// it.
#include <chrono>
#include <cstdint>

namespace tavro::platform {

// The pause between two polls of every loop that keeps its own pace: deploy convergence,
// `pg create`, following events and logs (device pairing takes the server's interval).
inline constexpr std::chrono::seconds kPollInterval{2};

class Clock {
  public:
    using MonoTime = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    // Whole seconds since the Unix epoch; 0 before it or when the clock cannot be read.
    virtual std::int64_t unix_secs() = 0;
    // The monotonic clock, for deadlines that must not move with the wall clock.
    virtual MonoTime monotonic() = 0;
    // Blocks the calling thread for `d`.
    virtual void sleep(std::chrono::milliseconds d) = 0;
};

// The clock in use: the system's, unless a test installed another.
Clock& clock();

// Installs `c` (nullptr restores the system's clock) and returns the one it replaces.
// For tests only: no command line option, variable or file reaches it.
Clock* replace_clock_for_tests(Clock* c);

}  // namespace tavro::platform
