#include "upgrade/replace.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace tavro::upgrade {

namespace {

constexpr mode_t kDefaultMode = 0755;

std::string os_error(int err) {
    return std::strerror(err);
}

// Writes the staged file; on failure returns errno and leaves nothing of ours behind.
int write_staged(const fs::path& staged, std::string_view bytes, mode_t mode) {
    // A file of that name is left from an earlier run of this process id; a link is
    // removed, never followed.
    ::unlink(staged.c_str());
    int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;

    int err = 0;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0 && err == 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fchmod(fd, mode) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) ::unlink(staged.c_str());
    return err;
}

mode_t mode_of(const fs::path& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return kDefaultMode;
    return st.st_mode & 0777;
}

// Makes the renames in `folder` durable; best effort.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

fs::path backup_path(const fs::path& target) {
    fs::path backup = target;
    backup.replace_extension("old");
    if (backup == target) backup += ".old";
    return backup;
}

std::string staged_name() {
    return fmt::format(".tavro-upgrade-{}", ::getpid());
}

Expected<void, std::string> replace_executable(const fs::path& exe, std::string_view bytes) {
    return replace_executable(exe, bytes,
                              [](const char* from, const char* to) { return ::rename(from, to); });
}

Expected<void, std::string> replace_executable(const fs::path& exe, std::string_view bytes,
                                               const RenameFn& rename_fn) {
    if (exe.empty() || !exe.has_filename())
        return Unexpected(std::string("cannot determine install directory"));
    fs::path folder = exe.parent_path();
    fs::path staged = (folder.empty() ? fs::path(".") : folder) / staged_name();

    if (int err = write_staged(staged, bytes, mode_of(exe)); err != 0) {
        return Unexpected(fmt::format("could not write to {}: {}", folder.string(), os_error(err)));
    }

    fs::path backup = backup_path(exe);
    ::unlink(backup.c_str());

    if (rename_fn(exe.c_str(), backup.c_str()) != 0) {
        int err = errno;
        ::unlink(staged.c_str());
        return Unexpected(
            fmt::format("could not move the running executable aside: {}", os_error(err)));
    }
    if (rename_fn(staged.c_str(), exe.c_str()) != 0) {
        int err = errno;
        ::unlink(staged.c_str());
        ::rename(backup.c_str(), exe.c_str());
        return Unexpected(
            fmt::format("could not install the new binary at {}: {}", exe.string(), os_error(err)));
    }
    // Linux lets a running executable be unlinked, so the aside copy goes at once.
    ::unlink(backup.c_str());
    sync_folder(folder.empty() ? fs::path(".") : folder);
    return {};
}

std::optional<fs::path> refresh_cred_helper(const fs::path& exe, std::string_view bytes) {
    if (!exe.has_parent_path()) return std::nullopt;
    fs::path helper = exe.parent_path() / platform::helper_file_name();
    struct stat st;
    if (::lstat(helper.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    if (!replace_executable(helper, bytes)) return std::nullopt;
    return helper;
}

Expected<fs::path, std::string> current_exe() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return Unexpected(ec.message());
    return p;
}

}  // namespace tavro::upgrade
