#pragma once
#include <optional>
#include <string>

#include "core/expected.h"

namespace tavro::platform {

// The whole content of the regular file at `path`. Opened non-blocking and checked with
// fstat, so a FIFO of that name never blocks and a directory is never read. The error
// is the system's text, or "not a regular file"; `error_number` receives errno (0 for
// "not a regular file") when given.
Expected<std::string, std::string> read_file(const std::string& path, int* error_number = nullptr);

// The same, or nothing on any failure.
std::optional<std::string> read_regular_file(const std::string& path);

}  // namespace tavro::platform
