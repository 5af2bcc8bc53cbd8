#include "platform/clock.h"

#include <thread>

namespace tavro::platform {

namespace {

void real_sleep(std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
}

Sleeper g_sleeper = &real_sleep;

}  // namespace

void sleep_for(std::chrono::milliseconds d) {
    g_sleeper(d);
}

Sleeper replace_sleeper_for_tests(Sleeper s) {
    Sleeper previous = g_sleeper;
    g_sleeper = s ? s : &real_sleep;
    return previous;
}

}  // namespace tavro::platform
