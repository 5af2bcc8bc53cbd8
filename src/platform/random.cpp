/*
 * Fills a buffer of the requested size from getrandom, looping because a call may return fewer
 * bytes than asked or be interrupted by a signal.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace tavro::platform {

Expected<std::string, SysError> random_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::getrandom(bytes.data() + got, count - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Unexpected(last_sys_error());
        }
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace tavro::platform
