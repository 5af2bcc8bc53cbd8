// Loads ./app.toml: only a regular file counts (a directory or a FIFO of that name must
// neither hang nor mislead), and it must be valid UTF-8.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "manifest/app_toml.h"
#include "core/utf8.h"

namespace tavro {

namespace {

constexpr const char* kNoManifest = "no app.toml in the current directory (run `tavro init`)";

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
