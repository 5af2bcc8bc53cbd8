#pragma once
// Hands a URL to the desktop's opener (`xdg-open`), never through a shell.
#include <string>

namespace tavro::platform {

// Starts `xdg-open` (found through PATH) with `url` as its only argument; its stdout and
// stderr go to the null device, stdin is inherited. Neither waited for nor reported.
void open_browser(const std::string& url);

}  // namespace tavro::platform
