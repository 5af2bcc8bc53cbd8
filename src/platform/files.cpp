#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tavro::platform {

namespace {

Unexpected<std::string> os_failure(int* error_number) {
    int e = errno;
    if (error_number) *error_number = e;
    return Unexpected(std::string(std::strerror(e)));
}

Unexpected<std::string> too_large(const char* what, std::size_t max_bytes, int* error_number) {
    if (error_number) *error_number = EFBIG;
    return Unexpected(std::string(what) + " too large (more than " + std::to_string(max_bytes) +
                      " bytes)");
}

}  // namespace

Expected<std::string, std::string> read_fd(int fd, std::size_t max_bytes, const char* what,
                                           int* error_number) {
    if (error_number) *error_number = 0;
    std::string content;
    char buf[1 << 16];
    for (;;) {
        // One byte more than allowed tells an over-long source from one of exactly the limit.
        const std::size_t room = max_bytes - content.size();
        const std::size_t want = room < sizeof buf ? room + 1 : sizeof buf;
        ssize_t got = ::read(fd, buf, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return os_failure(error_number);
        if (got == 0) break;
        if (static_cast<std::size_t>(got) > room) return too_large(what, max_bytes, error_number);
        content.append(buf, static_cast<std::size_t>(got));
    }
    return content;
}

Expected<std::string, std::string> read_file(const std::string& path, std::size_t max_bytes,
                                             int* error_number) {
    if (error_number) *error_number = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return os_failure(error_number);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Unexpected(std::string("not a regular file"));
    }
    // The size on record settles most cases at once (a file may still grow while read).
    if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        return too_large("file", max_bytes, error_number);
    }
    auto content = read_fd(fd, max_bytes, "file", error_number);
    ::close(fd);
    return content;
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes) {
    auto content = read_file(path, max_bytes);
    if (!content) return std::nullopt;
    return std::move(content).value();
}

}  // namespace tavro::platform
