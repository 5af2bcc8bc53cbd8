#pragma once

namespace tavro::logs {

// The pause between two polls of `logs --follow`: 2 seconds, through platform::clock(),
// the one clock of the program's poll loops.
void follow_sleep();

}  // namespace tavro::logs
