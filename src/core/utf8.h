#pragma once
// UTF-8 checks for text that comes from outside (environment, files, the network).
#include <string>
#include <string_view>

namespace tavro {

// True when `text` is valid UTF-8.
bool valid_utf8(std::string_view text);
// The bytes as text, each invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tavro
