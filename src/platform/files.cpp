#include "platform/files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/fd.h"
#include "platform/platform.h"

namespace tavro::platform {

namespace {

Unexpected<std::string> os_text(int err) {
    return Unexpected(std::string(std::strerror(err)));
}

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

// Writes all of `bytes`; 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// write_new_file, with the errno of a failure (EEXIST when something is at `path`).
int create_file(const std::string& path, std::string_view bytes, mode_t mode) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                 0600));
    if (!fd.valid()) return errno;
    int err = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    if (err == 0) err = write_all(fd.get(), bytes);
    if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
    const int closed = fd.close();
    if (err == 0) err = closed;
    if (err != 0) ::unlink(path.c_str());
    return err;
}

// "{path without its extension}.{process id}.{n}.tmp": unique within this process, and
// beside `path`, so that the rename stays within one file system.
std::string temp_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::string stem = path;
    const auto sep = stem.find_last_of(kPathSeparators);
    const auto dot = stem.find_last_of('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep + 1)) stem.resize(dot);
    return fmt::format("{}.{}.{}.tmp", stem, ::getpid(), counter.fetch_add(1));
}

std::string folder_of(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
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
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return os_failure(error_number);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return Unexpected(std::string("not a regular file"));
    }
    // The size on record settles most cases at once (a file may still grow while read).
    if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        return too_large("file", max_bytes, error_number);
    }
    return read_fd(fd.get(), max_bytes, "file", error_number);
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes) {
    auto content = read_file(path, max_bytes);
    if (!content) return std::nullopt;
    return std::move(content).value();
}

Expected<void, std::string> write_new_file(const std::string& path, std::string_view bytes,
                                           mode_t mode) {
    if (int err = create_file(path, bytes, mode); err != 0) return os_text(err);
    return {};
}

Expected<void, std::string> replace_file(const std::string& path, std::string_view bytes,
                                         mode_t mode) {
    // A name left behind by an earlier process of the same id is passed over, never reused.
    constexpr int kAttempts = 100;
    std::string tmp;
    int err = EEXIST;
    for (int attempt = 0; attempt < kAttempts && err == EEXIST; ++attempt) {
        tmp = temp_name(path);
        err = create_file(tmp, bytes, mode);
    }
    if (err != 0) return os_text(err);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return os_text(err);
    }
    // A failure here loses nothing already written.
    sync_folder(folder_of(path));
    return {};
}

void sync_folder(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

Expected<void, std::string> write_file_in_place(const std::string& path, std::string_view bytes,
                                                mode_t create_mode) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, create_mode));
    if (!fd.valid()) return os_text(errno);
    if (int err = write_all(fd.get(), bytes); err != 0) return os_text(err);
    if (int err = fd.close(); err != 0) return os_text(err);
    return {};
}

Expected<void, std::string> make_parent_dirs(const std::string& path, mode_t mode) {
    const auto sep = path.find_last_of(kPathSeparators);
    if (sep == std::string::npos || sep == 0) return {};
    const std::string dir = path.substr(0, sep);
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        // Made with the umask applied, so never wider than `mode` even for a moment, then
        // given exactly `mode`.
        if (::mkdir(part.c_str(), mode) == 0) {
            if (::chmod(part.c_str(), mode) != 0) return os_text(errno);
            continue;
        }
        if (errno != EEXIST) return os_text(errno);
        struct stat st {};
        if (::stat(part.c_str(), &st) != 0) return os_text(errno);
        if (!S_ISDIR(st.st_mode)) return os_text(ENOTDIR);
    }
    return {};
}

Expected<std::string, std::string> link_destination(const std::string& path) {
    // As many links as the kernel itself follows in one path name.
    constexpr int kMaxLinks = 40;
    std::filesystem::path current(path);
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT) return current.string();
            return os_text(errno);
        }
        if (!S_ISLNK(st.st_mode)) return current.string();
        if (followed == kMaxLinks) return os_text(ELOOP);
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec) return Unexpected(ec.message());
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
}

std::optional<mode_t> existing_mode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_mode & 07777;
}

std::optional<mode_t> existing_permissions(const std::string& path) {
    auto mode = existing_mode(path);
    if (mode) *mode &= 0777;
    return mode;
}

}  // namespace tavro::platform
