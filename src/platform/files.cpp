/*
 * Reads and writes whole files over the descriptor helpers. create_file backs write_new_file and
 * every temporary file: an exclusive open, an exact mode, the write, a flush and a checked close,
 * with its own file removed on failure. replace_file runs it under a name from temp_name and
 * renames the result over the target, and check_replaceable runs it with no content as a test. The
 * other functions wrap one or a few system calls.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/file_info.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace tavro::platform {

namespace {

// write_new_file, with the errno of a failure (EEXIST when something is at `path`).
Expected<void, SysError> create_file(const std::string& path, std::string_view bytes, mode_t mode) {
    // The file starts at 0600 less the umask, so others cannot read it while it is filled; fchmod
    // below then sets `mode` exactly, which the umask does not touch.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                 0600));
    if (!fd.valid()) return Unexpected(last_sys_error());
    Expected<void, SysError> done;
    if (::fchmod(fd.get(), mode) != 0) done = Unexpected(last_sys_error());
    if (done) done = write_all(fd.get(), bytes);
    if (done && ::fsync(fd.get()) != 0) done = Unexpected(last_sys_error());
    // Close is checked even after a good write and fsync, since a late write error can show there;
    // its failure is reported only when nothing failed before.
    const int closed = fd.close();
    if (done && closed != 0) done = Unexpected(sys_error(closed));
    if (!done) ::unlink(path.c_str());
    return done;
}

// "{path without its extension}.{process id}.{n}.tmp": unique within this process, and
// beside `path`, so that the rename stays within one file system.
std::string temp_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::string stem = path;
    const auto sep = stem.find_last_of(kPathSeparators);
    const auto dot = stem.find_last_of('.');
    // The extension is cut only when the last dot lies in the final name and is not its first
    // character: "dir/app.toml" gives "dir/app", while "dir/.env" and "a.b/c" stay whole.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep + 1)) stem.resize(dot);
    return fmt::format("{}.{}.{}.tmp", stem, process_id(), counter.fetch_add(1));
}

std::string folder_of(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "app.toml" has an empty parent, which stands for the current folder.
    return folder.empty() ? "." : folder;
}

}  // namespace

Expected<Fd, SysError> open_for_reading(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return Unexpected(last_sys_error());
    return fd;
}

Expected<std::string, SysError> read_file(const std::string& path, std::size_t max_bytes) {
    TAVRO_TRY_ASSIGN(auto fd, open_for_reading(path));
    auto info = opened_file_info(fd.get());
    if (!info || info->kind != FileKind::Regular) {
        return Unexpected(SysError{0, "not a regular file"});
    }
    // The size on record settles most cases at once (a file may still grow while read).
    if (info->size > max_bytes) return Unexpected(too_large("file", max_bytes));
    return read_all(fd.get(), max_bytes, "file");
}

Expected<void, SysError> write_new_file(const std::string& path, std::string_view bytes,
                                        mode_t mode) {
    return create_file(path, bytes, mode);
}

namespace {

// Creates a new file of a temporary name beside `path` (see temp_name) with `bytes` and
// `mode`; its name. A name left behind by an earlier process of the same id is passed
// over, never reused.
Expected<std::string, SysError> create_temp_beside(const std::string& path, std::string_view bytes,
                                                   mode_t mode) {
    constexpr int kAttempts = 100;
    std::string tmp;
    // Starting at EEXIST enters the loop; another name is tried only while the last failure was
    // EEXIST, so any other error stops at once, and after 100 taken names EEXIST is returned.
    Expected<void, SysError> created = Unexpected(sys_error(EEXIST));
    for (int attempt = 0; attempt < kAttempts && !created && created.error().number == EEXIST;
         ++attempt) {
        tmp = temp_name(path);
        created = create_file(tmp, bytes, mode);
    }
    TAVRO_TRY(created);
    return tmp;
}

}  // namespace

Expected<void, SysError> check_replaceable(const std::string& path, FolderMode mode) {
    // The folders above `path` that are not there yet, innermost first.
    std::vector<std::string> missing;
    // Walks up from the parent while link_info reports ENOENT; it stops at the first folder that
    // exists or cannot be checked, and at any one-character name such as "." or "/".
    for (std::string folder = folder_of(path); folder.size() > 1; folder = folder_of(folder)) {
        auto there = link_info(folder);
        if (there || there.error().number != ENOENT) break;
        missing.push_back(folder);
    }
    auto checked = [&]() -> Expected<void, SysError> {
        TAVRO_TRY(make_parent_dirs(path, mode));
        TAVRO_TRY_ASSIGN(auto tmp, create_temp_beside(path, "", 0600));
        ::unlink(tmp.c_str());
        return {};
    }();
    // The folders are removed whether or not the check passed; going innermost first leaves each
    // outer one empty when its turn comes, and one that cannot be removed stays.
    for (const std::string& folder : missing) ::rmdir(folder.c_str());
    return checked;
}

Expected<void, SysError> replace_file(const std::string& path, std::string_view bytes,
                                      mode_t mode) {
    TAVRO_TRY_ASSIGN(auto tmp, create_temp_beside(path, bytes, mode));
    if (auto renamed = rename_file(tmp, path); !renamed) {
        ::unlink(tmp.c_str());
        return renamed;
    }
    // A failure here loses nothing already written.
    sync_folder(folder_of(path));
    return {};
}

void sync_folder(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

Expected<void, SysError> write_file_in_place(const std::string& path, std::string_view bytes,
                                             mode_t create_mode) {
    // Unlike create_file, no O_EXCL or O_NOFOLLOW: a link is followed and an existing file
    // truncated.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, create_mode));
    if (!fd.valid()) return Unexpected(last_sys_error());
    TAVRO_TRY(write_all(fd.get(), bytes));
    if (int err = fd.close(); err != 0) return Unexpected(sys_error(err));
    return {};
}

Expected<std::string, SysError> link_destination(const std::string& path) {
    // As many links as the kernel itself follows in one path name.
    constexpr int kMaxLinks = 40;
    std::filesystem::path current(path);
    // Each pass looks at one name without following it; a missing name or a non-link ends the
    // chain. The count is checked only when another link is met, so 40 links are followed and a
    // 41st gives ELOOP.
    for (int followed = 0;; ++followed) {
        auto info = link_info(current.string());
        if (!info) {
            if (info.error().number == ENOENT) return current.string();
            return Unexpected(std::move(info).error());
        }
        if (info->kind != FileKind::Link) return current.string();
        if (followed == kMaxLinks) return Unexpected(sys_error(ELOOP));
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec) return Unexpected(SysError{ec.value(), ec.message()});
        // A relative target is joined to its link's folder: a link "cfg/app" to "../real" leads to
        // "cfg/../real".
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
}

std::optional<mode_t> existing_mode(const std::string& path) {
    auto info = file_info(path);
    if (!info || info->kind != FileKind::Regular) return std::nullopt;
    return info->mode;
}

std::optional<mode_t> existing_permissions(const std::string& path) {
    auto mode = existing_mode(path);
    if (mode) *mode &= 0777;
    return mode;
}

Expected<void, SysError> remove_file(const std::string& path) {
    // ENOENT counts as success, so removing twice is not an error.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Unexpected(last_sys_error());
    return {};
}

Expected<void, SysError> rename_file(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return Unexpected(last_sys_error());
    return {};
}

}  // namespace tavro::platform
