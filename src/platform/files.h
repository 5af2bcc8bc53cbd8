#pragma once
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "core/expected.h"

namespace tavro::platform {

// For a file of the program's own (its executable), whose size is not outside input.
inline constexpr std::size_t kNoByteLimit = std::numeric_limits<std::size_t>::max();

// What `fd` gives until its end, at most `max_bytes`. More than that is an error,
// "{what} too large (more than N bytes)", with EFBIG in `error_number`; a read error is
// the system's text with its errno. Nothing beyond `max_bytes` + 1 is ever read, so
// memory stays bounded whatever the source.
Expected<std::string, std::string> read_fd(int fd, std::size_t max_bytes, const char* what,
                                           int* error_number = nullptr);

// The whole content of the regular file at `path`, at most `max_bytes` ("file too
// large (more than N bytes)" beyond, errno EFBIG). Opened non-blocking and checked
// with fstat, so a FIFO of that name never blocks and a directory is never read. The
// error is the system's text, or "not a regular file"; `error_number` receives errno
// (0 for "not a regular file") when given.
Expected<std::string, std::string> read_file(const std::string& path, std::size_t max_bytes,
                                             int* error_number = nullptr);

// The same, or nothing on any failure.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes);

}  // namespace tavro::platform
