#include "upgrade/replace.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/platform.h"

namespace tavro::upgrade {

namespace {

constexpr mode_t kDefaultMode = 0755;

std::string os_error(int err) {
    return std::strerror(err);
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

    // A file of that name is left from an earlier run of this process id; a link is
    // removed, never followed.
    ::unlink(staged.c_str());
    auto written = platform::write_new_file(
        staged.string(), bytes,
        platform::existing_permissions(exe.string()).value_or(kDefaultMode));
    if (!written) {
        return Unexpected(
            fmt::format("could not write to {}: {}", folder.string(), written.error()));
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
    platform::sync_folder(folder.empty() ? "." : folder.string());
    return {};
}

fs::path helper_copy_path(const fs::path& folder) {
    return folder / platform::helper_file_name();
}

Expected<fs::path, std::string> write_helper_copy(const fs::path& folder, std::string_view bytes) {
    const fs::path path = helper_copy_path(folder);
    auto written = platform::replace_file(
        path.string(), bytes, platform::existing_permissions(path.string()).value_or(kDefaultMode));
    if (!written) return Unexpected(std::move(written).error());
    return path;
}

std::optional<fs::path> refresh_cred_helper(const fs::path& exe, std::string_view bytes) {
    if (!exe.has_parent_path()) return std::nullopt;
    const fs::path helper = helper_copy_path(exe.parent_path());
    struct stat st;
    if (::lstat(helper.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    if (!write_helper_copy(exe.parent_path(), bytes)) return std::nullopt;
    return helper;
}

Expected<fs::path, std::string> current_exe() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return Unexpected(ec.message());
    return p;
}

}  // namespace tavro::upgrade
