/*
 * Builds SysError values from an errno number with strerror's text, from the current errno, or as
 * EFBIG with a formatted size message.
 */
#include "platform/sys_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace tavro::platform {

SysError sys_error(int number) {
    return SysError{number, std::strerror(number)};
}

SysError last_sys_error() {
    return sys_error(errno);
}

SysError too_large(std::string_view what, std::size_t max_bytes) {
    return SysError{EFBIG, fmt::format("{} too large (more than {} bytes)", what, max_bytes)};
}

}  // namespace tavro::platform
