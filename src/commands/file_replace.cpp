/*
 * Replaces a file's whole content by writing a temporary file in the same folder, flushing it, and
 * renaming it over the target. It also works out which file a write through a chain of symbolic
 * links changes, and reads the permission bits of an existing regular file. link_destination and
 * existing_mode give a path and a mode in the forms replace_file takes.
 */
#include "commands/file_replace.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro {

namespace {

// strerror reads errno, so each error path captures this text before a later call such as unlink
// can overwrite errno.
std::string os_error() { return std::strerror(errno); }

}  // namespace

Expected<std::string, std::string> link_destination(const std::string& path) {
    // As many links as the kernel itself follows in one path name.
    constexpr int kMaxLinks = 40;
    std::filesystem::path current(path);
    // Each pass follows one link: after 40 links a 41st is refused with ELOOP.
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            // A missing end, whether a plain path or the target of a dangling link, is returned as
            // the file to create.
            if (errno == ENOENT) return current.string();
            return Unexpected(os_error());
        }
        if (!S_ISLNK(st.st_mode)) return current.string();
        if (followed == kMaxLinks) return Unexpected(std::string(std::strerror(ELOOP)));
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec) return Unexpected(ec.message());
        // A relative target counts from its link's folder: /a/b pointing to c/d gives /a/c/d.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
}

std::optional<mode_t> existing_mode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return st.st_mode & 07777;
}

Expected<void, std::string> replace_file(const std::string& path, std::string_view bytes, mode_t mode) {
    std::filesystem::path target(path);
    std::filesystem::path dir = target.parent_path();
    // /etc/app.conf gives /etc/.app.conf.tmp-XXXXXX; keeping the temporary file in the same folder
    // keeps the rename on one filesystem.
    std::string tmpl = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return Unexpected(os_error());
    // Only for failures while fd is still open; after close, failures unlink without closing
    // again.
    auto abandon = [&](std::string err) -> Expected<void, std::string> {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return Unexpected(std::move(err));
    };
    // mkostemp creates the file 0600; set the wanted mode whatever the umask.
    if (::fchmod(fd, mode) != 0) return abandon(os_error());
    // write may take fewer bytes than asked, so the view advances by n until empty.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(os_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(fd) != 0) return abandon(os_error());
    if (::close(fd) != 0) {
        std::string err = os_error();
        ::unlink(tmpl.c_str());
        return Unexpected(err);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        std::string err = os_error();
        ::unlink(tmpl.c_str());
        return Unexpected(err);
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace tavro
