#include "logs/follow.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace tavro::logs {

namespace {
FollowSleep& hook() {
    static FollowSleep h;
    return h;
}
}  // namespace

void set_follow_sleep_for_tests(FollowSleep sleep) { hook() = std::move(sleep); }

namespace {
// The end-to-end tests shorten the pause through an undocumented variable; it can only
// make the pause shorter, never below 20 ms.
std::chrono::milliseconds pause() {
    constexpr std::chrono::milliseconds normal{2000};
    const char* v = std::getenv("TAVRO_TEST_FOLLOW_POLL_MS");
    if (!v || !*v) return normal;
    long ms = 0;
    for (std::string_view s(v); char c : s) {
        if (c < '0' || c > '9' || ms > 2000) return normal;
        ms = ms * 10 + (c - '0');
    }
    if (ms > 2000) return normal;
    return std::chrono::milliseconds(ms < 20 ? 20 : ms);
}
}  // namespace

void follow_sleep() {
    if (hook()) {
        hook()();
    } else {
        std::this_thread::sleep_for(pause());
    }
}

}  // namespace tavro::logs
