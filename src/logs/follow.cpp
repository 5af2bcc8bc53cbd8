#include "logs/follow.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace tavro::logs {

namespace {

std::chrono::milliseconds pause() {
    constexpr std::chrono::milliseconds normal{2000};
    const char* v = std::getenv("TAVRO_TEST_FOLLOW_POLL_MS");
    if (!v || !*v) return normal;
    long ms = 0;
    for (char c : std::string_view(v)) {
        if (c < '0' || c > '9' || ms > 2000) return normal;
        ms = ms * 10 + (c - '0');
    }
    if (ms > 2000) return normal;
    return std::chrono::milliseconds(ms < 20 ? 20 : ms);
}

}  // namespace

void follow_sleep() { std::this_thread::sleep_for(pause()); }

}  // namespace tavro::logs
