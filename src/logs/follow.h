#pragma once
// The pause between two polls of `logs` in follow mode (2 seconds). Tests that drive
// the follow loop in-process replace it; the program itself never does.
#include <functional>

namespace tavro::logs {

using FollowSleep = std::function<void()>;

// Replaces the pause (an empty function restores the 2-second sleep).
void set_follow_sleep_for_tests(FollowSleep sleep);
void follow_sleep();

}  // namespace tavro::logs
