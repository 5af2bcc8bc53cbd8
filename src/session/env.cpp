#include "session/env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace tavro::session {

std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    std::string value(v);
    if (!valid_utf8(value)) return std::nullopt;
    return value;
}

std::optional<std::string> config_file(std::string_view file) {
    auto home = env_text("HOME");
    if (!home) return std::nullopt;
    std::string path = *home;
    if (!path.empty() && path.back() != '/') path += '/';
    path += ".config/tavro/";
    path += file;
    return path;
}

std::optional<std::string> read_regular_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    char buf[8192];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        content.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

std::string json_error_brief(const std::string& description) {
    auto cut = description.find("; last read");
    return cut == std::string::npos ? description : description.substr(0, cut);
}

std::string strip_trailing_slashes(std::string_view base) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return std::string(base);
}

}  // namespace tavro::session
