#pragma once
// How the platform layer reports a failure: the errno, for the callers that act on the
// kind of failure, beside the text shown to users.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavro::platform {

struct SysError {
    // The errno of the failed call; EFBIG for an input over its bound; 0 for a refusal of
    // this layer's own that the system did not report (such as "not a regular file").
    int number = 0;
    // The system's text for `number`, or this layer's own sentence.
    std::string text;
};

// `number` with the system's text for it ("No such file or directory" for ENOENT).
SysError sys_error(int number);

// The failure that the last system call left in errno.
SysError last_sys_error();

// An input over its bound: EFBIG, "{what} too large (more than {max_bytes} bytes)".
SysError too_large(std::string_view what, std::size_t max_bytes);

}  // namespace tavro::platform
