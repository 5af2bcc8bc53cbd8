#pragma once
#include <chrono>

namespace tavro::logs {

// The pause between two polls of `logs --follow`: 2 seconds. The end-to-end tests
// shorten it through TAVRO_TEST_FOLLOW_POLL_MS (undocumented; it can only shorten the
// pause, never below 20 ms: any other value leaves the 2 seconds). The wait itself goes
// through platform::clock(), the one clock of the program's poll loops.
std::chrono::milliseconds follow_pause();
void follow_sleep();

}  // namespace tavro::logs
