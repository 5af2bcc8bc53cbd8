/*
 * Replaces an executable by writing the new bytes to a dot-file in the same folder, moving the
 * current file to its backup name, renaming the staged file into place and then removing the
 * backup. If a rename fails, the staged file is removed, and after the first move the backup is
 * renamed back. The rename step is passed in as a RenameFn, so a failure can be forced. The
 * default adapts the platform rename to a 0 or -1 result with errno set, which the caller reads
 * right after the call. The same file refreshes a credential-helper copy beside the executable,
 * but only when a regular file already sits there, and it resolves the running executable's path.
 */
#include "upgrade/replace.h"

#include <fmt/format.h>

#include <cerrno>

#include "platform/file_info.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace tavro::upgrade {

namespace fs = std::filesystem;

namespace {

// Mode used when the permissions of the file being replaced cannot be read.
constexpr mode_t kDefaultMode = 0755;

// rename(2)'s contract, 0 or -1 with errno set, over the platform's rename.
int platform_rename(const char* from, const char* to) {
    auto renamed = platform::rename_file(from, to);
    if (renamed) return 0;
    // Setting errno here lets callers read the platform rename's failure exactly as they would
    // after a real rename(2).
    errno = renamed.error().number;
    return -1;
}

}  // namespace

fs::path backup_path(const fs::path& target) {
    fs::path backup = target;
    backup.replace_extension("old");
    // replace_extension("old") leaves "x.old" unchanged, so this comparison catches it and yields
    // "x.old.old".
    if (backup == target) backup += ".old";
    return backup;
}

std::string staged_name() {
    // The process id keeps two processes upgrading in the same folder from staging under one name.
    return fmt::format(".tavro-upgrade-{}", platform::process_id());
}

Expected<void, std::string> replace_executable(const fs::path& exe, std::string_view bytes) {
    return replace_executable(exe, bytes, platform_rename);
}

Expected<void, std::string> replace_executable(const fs::path& exe, std::string_view bytes,
                                               const RenameFn& rename_fn) {
    // A path such as "/usr/bin/" has no file name, so there is nothing to replace and no folder to
    // stage in.
    if (exe.empty() || !exe.has_filename())
        return Unexpected(std::string("cannot determine install directory"));
    fs::path folder = exe.parent_path();
    // A bare name such as "tavro" has an empty parent, so staging happens in the current
    // directory.
    fs::path staged = (folder.empty() ? fs::path(".") : folder) / staged_name();

    // A file of that name is left from an earlier run of this process id; a link is
    // removed, never followed.
    (void)platform::remove_file(staged);
    // The write happens before any rename, so a write failure leaves the executable untouched.
    auto written = platform::write_new_file(
        staged.string(), bytes,
        platform::existing_permissions(exe.string()).value_or(kDefaultMode));
    if (!written) {
        return Unexpected(
            fmt::format("could not write to {}: {}", folder.string(), written.error().text));
    }

    fs::path backup = backup_path(exe);
    (void)platform::remove_file(backup);

    // errno is copied at once because the cleanup call that follows may overwrite it.
    if (rename_fn(exe.c_str(), backup.c_str()) != 0) {
        const int err = errno;
        (void)platform::remove_file(staged);
        return Unexpected(fmt::format("could not move the running executable aside: {}",
                                      platform::sys_error(err).text));
    }
    if (rename_fn(staged.c_str(), exe.c_str()) != 0) {
        const int err = errno;
        (void)platform::remove_file(staged);
        (void)platform::rename_file(backup, exe);
        return Unexpected(fmt::format("could not install the new binary at {}: {}", exe.string(),
                                      platform::sys_error(err).text));
    }
    // Linux lets a running executable be unlinked, so the aside copy goes at once.
    (void)platform::remove_file(backup);
    // Uses the same empty-parent rule as the staged path, so the folder synced is the one the
    // renames touched.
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
    if (!written) return Unexpected(std::move(written).error().text);
    return path;
}

std::optional<fs::path> refresh_cred_helper(const fs::path& exe, std::string_view bytes) {
    // A bare file name has no parent folder and so no helper copy to refresh.
    if (!exe.has_parent_path()) return std::nullopt;
    const fs::path helper = helper_copy_path(exe.parent_path());
    auto info = platform::link_info(helper);
    // Anything but a regular file, including a missing one, returns nullopt before any write.
    if (!info || info->kind != platform::FileKind::Regular) return std::nullopt;
    // A write error is dropped here; the caller sees only nullopt.
    if (!write_helper_copy(exe.parent_path(), bytes)) return std::nullopt;
    return helper;
}

Expected<fs::path, std::string> current_exe() {
    auto path = platform::executable_path();
    if (!path) return Unexpected(std::move(path).error().text);
    return fs::path(std::move(*path));
}

}  // namespace tavro::upgrade
