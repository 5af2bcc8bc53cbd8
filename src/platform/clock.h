#pragma once
// The program's own waits (poll intervals). Tests replace the sleeper in-process so that
// a loop of polls runs without real waiting; nothing outside a test can change it.
#include <chrono>

namespace tavro::platform {

using Sleeper = void (*)(std::chrono::milliseconds);

// Blocks the calling thread for `d` through the current sleeper.
void sleep_for(std::chrono::milliseconds d);

// Installs another sleeper (nullptr restores the real one) and returns the previous one.
// For tests only: no command line option, variable or file reaches it.
Sleeper replace_sleeper_for_tests(Sleeper s);

}  // namespace tavro::platform
