#include "platform/fd.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tavro::platform {

void Fd::reset(int fd) noexcept {
    if (fd_ >= 0) {
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

int Fd::close() noexcept {
    const int fd = release();
    if (fd < 0) return 0;
    return ::close(fd) == 0 ? 0 : errno;
}

Expected<std::size_t, SysError> read_some(int fd, char* buf, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buf, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return Unexpected(last_sys_error());
    }
}

Expected<std::size_t, SysError> read_full(int fd, char* buf, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        // A gibibyte a call at most: a larger read is cut short by the system anyway.
        const std::size_t want = std::min<std::size_t>(size - got, std::size_t{1} << 30);
        TAVRO_TRY_ASSIGN(auto n, read_some(fd, buf + got, want));
        if (n == 0) break;
        got += n;
    }
    return got;
}

Expected<void, SysError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Unexpected(last_sys_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

bool reader_gone(int fd) {
    // No event is asked for: the error, hang-up and invalid-descriptor states are reported
    // whatever the events (for a pipe whose reader has gone, the error state).
    pollfd p{fd, 0, 0};
    int n;
    do {
        n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

Expected<std::string, SysError> read_all(int fd, std::size_t max_bytes, const char* what) {
    std::string content;
    char buf[1 << 16];
    for (;;) {
        // One byte more than allowed tells an over-long source from one of exactly the limit.
        const std::size_t room = max_bytes - content.size();
        const std::size_t want = room < sizeof buf ? room + 1 : sizeof buf;
        TAVRO_TRY_ASSIGN(auto got, read_some(fd, buf, want));
        if (got == 0) break;
        if (got > room) return Unexpected(too_large(what, max_bytes));
        content.append(buf, got);
    }
    return content;
}

}  // namespace tavro::platform
