// `tavro init`: writes a first app.toml into the current directory.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>

#include "commands/handlers.h"
#include "core/utf8.h"
#include "manifest/app_toml.h"

namespace tavro {

namespace {

// The last component of the current directory, or "app" when there is none.
std::string directory_name() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    // When the current directory cannot be read, the default name is used.
    if (ec) return "app";
    std::string name = cwd.filename().string();
    // A root directory has an empty last component.
    if (name.empty()) return "app";
    // Directory names are bytes; invalid UTF-8 is replaced so that the app name is text.
    return utf8_lossy(name);
}

Status write_manifest(const std::string& text) {
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal. The 0666 mode is
    // reduced by the process umask.
    int fd = ::open(kAppTomlPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return fail(CliError::failure(fmt::format("cannot write app.toml: {}", std::strerror(errno))));
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried. A short write continues from done until
        // every byte is written.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved before close, which may change it.
            int err = errno;
            ::close(fd);
            return fail(CliError::failure(fmt::format("cannot write app.toml: {}", std::strerror(err))));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return fail(CliError::failure(fmt::format("cannot write app.toml: {}", std::strerror(errno))));
    return {};
}

}  // namespace

Status cmd_init(const OptText& name, const OptText& image, const OptI64& port, const std::string& kind, Output& out) {
    struct stat st {};
    // An existing entry of any type at the path stops init with Exit::Conflict before anything is
    // written.
    if (::stat(kAppTomlPath, &st) == 0) {
        return fail(CliError::make(Exit::Conflict, "app.toml already exists (edit it, or delete it to re-init)"));
    }

    AppToml t;
    t.app = name ? *name : directory_name();
    t.kind = kind;
    t.deploy.image = image;
    // Only web apps get an HTTP port, 8080 when no port was given.
    if (kind == "web") t.http.port = port.value_or(8080);
    t.scale.replicas = 1;

    TAVRO_TRY(write_manifest(t.serialize()));

    out.line(fmt::format("✓ Wrote {} for app '{}'.", kAppTomlPath, t.app));
    out.success(Json{{"app", t.app}, {"file", kAppTomlPath}, {"kind", t.kind}});
    return {};
}

}  // namespace tavro
