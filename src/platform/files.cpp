#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavro::platform {

namespace {

Unexpected<std::string> os_failure(int* error_number) {
    int e = errno;
    if (error_number) *error_number = e;
    return Unexpected(std::string(std::strerror(e)));
}

}  // namespace

Expected<std::string, std::string> read_file(const std::string& path, int* error_number) {
    if (error_number) *error_number = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return os_failure(error_number);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Unexpected(std::string("not a regular file"));
    }
    std::string content;
    char buf[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            auto failure = os_failure(error_number);
            ::close(fd);
            return failure;
        }
        if (got == 0) break;
        content.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

std::optional<std::string> read_regular_file(const std::string& path) {
    auto content = read_file(path);
    if (!content) return std::nullopt;
    return std::move(content).value();
}

}  // namespace tavro::platform
