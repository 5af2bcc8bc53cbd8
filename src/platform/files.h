#pragma once
#include <optional>
#include <string>

namespace tavro::platform {

// The whole content of the regular file at `path`, or nothing. Opened non-blocking and
// checked with fstat, so a FIFO of that name never blocks and a directory is never read.
std::optional<std::string> read_regular_file(const std::string& path);

}  // namespace tavro::platform
