#include "logs/follow.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/clock.h"

namespace tavro::logs {

std::chrono::milliseconds follow_pause() {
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

void follow_sleep() {
    platform::clock().sleep(follow_pause());
}

}  // namespace tavro::logs
