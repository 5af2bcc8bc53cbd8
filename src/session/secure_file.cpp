/*
 * Writes secret-bearing files by creating the parent folders, writing the bytes to a temporary
 * sibling file and renaming it over the target. make_parents creates missing directory prefixes,
 * temp_name derives a name per process and per call beside the target, and write_private_file ties
 * them together, unlinking the temporary file on any failure after it is opened.
 */
#include "session/secure_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace tavro::session {

namespace {

std::string sys_error() { return std::strerror(errno); }

// mkdir -p for the parent folders of `path`; folders created here get mode 0700.
Expected<void, std::string> make_parents(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return {};
    std::string dir = path.substr(0, slash);
    // Each prefix that ends before a '/' or at the end of dir is tried in turn. For "/a/b/f", dir
    // is "/a/b" and the prefixes are "/a" then "/a/b".
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) return Unexpected(sys_error());
        // An existing entry is accepted only if it is a directory, and its mode is left as it is.
        struct stat st {};
        if (::stat(part.c_str(), &st) != 0) return Unexpected(sys_error());
        if (!S_ISDIR(st.st_mode)) return Unexpected(std::string(std::strerror(ENOTDIR)));
    }
    return {};
}

std::string temp_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::string stem = path;
    auto slash = stem.find_last_of('/');
    auto dot = stem.find_last_of('.');
    // The extension is cut only when the dot comes at least two characters after the last slash,
    // so "/d/.env" keeps its name and "/d/c.json" becomes "/d/c", followed by ".{pid}.{n}.tmp".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) stem.resize(dot);
    return fmt::format("{}.{}.{}.tmp", stem, ::getpid(), counter.fetch_add(1));
}

}  // namespace

Expected<void, std::string> write_private_file(const std::string& path, std::string_view content) {
    TAVRO_TRY(make_parents(path));
    std::string tmp = temp_name(path);
    // O_NOFOLLOW makes the open fail when the temporary name is a symlink.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Unexpected(sys_error());
    auto fail = [&](std::string text) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return Unexpected(std::move(text));
    };
    // A stale file of the same name may carry another mode.
    if (::fchmod(fd, 0600) != 0) return fail(sys_error());
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(sys_error());
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        // fd is cleared before fail runs so the lambda does not close it a second time.
        fd = -1;
        return fail(sys_error());
    }
    fd = -1;
    // The temporary file sits in the target's folder, so the rename replaces path in one step.
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(sys_error());
    return {};
}

}  // namespace tavro::session
