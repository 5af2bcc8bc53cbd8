#pragma once
namespace tavro::logs {

// The pause between two polls of `logs --follow`: 2 seconds. The end-to-end tests
// shorten it through TAVRO_TEST_FOLLOW_POLL_MS (undocumented; it can only shorten the
// pause, never below 20 ms).
void follow_sleep();

}  // namespace tavro::logs
