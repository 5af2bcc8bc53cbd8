/*
 * Provides the real clock behind clock(), through the g_clock pointer that replace_clock_for_tests
 * can repoint at another Clock.
 */
#include "platform/clock.h"

#include <time.h>

#include <thread>

namespace tavro::platform {

namespace {

class SystemClock final : public Clock {
  public:
    std::int64_t unix_secs() override {
        struct timespec ts {};
        // A failed read or a time before the epoch both give 0.
        if (clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
        return static_cast<std::int64_t>(ts.tv_sec);
    }
    MonoTime monotonic() override { return std::chrono::steady_clock::now(); }
    void sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
};

SystemClock g_system_clock;
Clock* g_clock = &g_system_clock;

}  // namespace

Clock& clock() {
    return *g_clock;
}

Clock* replace_clock_for_tests(Clock* c) {
    Clock* previous = g_clock;
    // nullptr falls back to the system clock, so g_clock is never null.
    g_clock = c ? c : &g_system_clock;
    return previous;
}

}  // namespace tavro::platform
