// Loads ./app.toml: only a regular file counts (a directory or a FIFO of that name must
// neither hang nor mislead), and it must be valid UTF-8.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "manifest/app_toml.h"

namespace tavro {

namespace {

constexpr const char* kNoManifest = "no app.toml in the current directory (run `tavro init`)";

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    auto cont = [&](std::size_t k) { return k < s.size() && (at(k) & 0xc0) == 0x80; };
    while (i < s.size()) {
        unsigned char c = at(i);
        if (c < 0x80) {
            ++i;
        } else if (c >= 0xc2 && c <= 0xdf) {
            if (!cont(i + 1)) return false;
            i += 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            if (!cont(i + 1) || !cont(i + 2)) return false;
            if (c == 0xe0 && at(i + 1) < 0xa0) return false;   // overlong
            if (c == 0xed && at(i + 1) >= 0xa0) return false;  // surrogates
            i += 3;
        } else if (c >= 0xf0 && c <= 0xf4) {
            if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
            if (c == 0xf0 && at(i + 1) < 0x90) return false;   // overlong
            if (c == 0xf4 && at(i + 1) >= 0x90) return false;  // beyond U+10FFFF
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// The whole regular file at `path`, or nothing.
std::optional<std::string> read_regular_file(const char* path) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

}  // namespace

Result<AppToml> load_app_toml() {
    auto text = read_regular_file(kAppTomlPath);
    if (!text || !valid_utf8(*text)) return fail(CliError::not_found(kNoManifest));
    auto parsed = parse_app_toml(*text);
    if (!parsed) return fail(CliError::usage("invalid app.toml: " + parsed.error()));
    return std::move(parsed).value();
}

}  // namespace tavro
