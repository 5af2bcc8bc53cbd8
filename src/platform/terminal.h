#pragma once
// The terminal: whether a stream is one, and reading the line a person types.
#include <cstddef>
#include <string>

#include "core/expected.h"
#include "platform/sys_error.h"

namespace tavro::platform {

// True when the descriptor `fd` (kStandardOutput, say) is a terminal.
bool is_terminal(int fd);

struct TypedLine {
    std::string text;  // the bytes kept, the line feed included when it was kept
    bool cut = false;  // more bytes came than were kept
};

// Reads `fd` up to and including the first line feed, or up to the end of input, one
// byte at a time: nothing after the line feed is taken from the stream, so the next
// question reads the next line. Only the first `max_kept` bytes are kept.
Expected<TypedLine, SysError> read_line(int fd, std::size_t max_kept);

}  // namespace tavro::platform
