/*
 * Waits two seconds between follow polls, through the program's clock.
 */
#include "logs/follow.h"

#include <chrono>

#include "platform/clock.h"

namespace tavro::logs {

void follow_sleep() {
    platform::clock().sleep(std::chrono::seconds(2));
}

}  // namespace tavro::logs
