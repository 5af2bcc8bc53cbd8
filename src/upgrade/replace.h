#pragma once
// Replacing an executable on disk: a complete, flushed copy is staged beside it, the
// old file is moved aside, the copy moved in, and the aside copy removed. A failure
// after the old file was moved puts it back.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro::upgrade {

// The backup of `target`: its extension changed to "old" (tool.exe -> tool.old,
// tavro -> tavro.old); a target that already ends in ".old" gets ".old" appended so
// the backup is never the target itself.
std::filesystem::path backup_path(const std::filesystem::path& target);

// The staged file's name in the target's folder: ".tavro-upgrade-{pid}".
std::string staged_name();

// Replaces the file at `exe` with `bytes`. The staged file is created without following
// a link planted under its name, gets the mode of the replaced file (0755 when it cannot
// be read) and is flushed to the device before anything is moved.
Expected<void, std::string> replace_executable(const std::filesystem::path& exe,
                                               std::string_view bytes);

// As above with the rename operation given (tests make it fail on purpose).
using RenameFn = std::function<int(const char* from, const char* to)>;
Expected<void, std::string> replace_executable(const std::filesystem::path& exe,
                                               std::string_view bytes, const RenameFn& rename_fn);

// The credential-helper copy in `folder` (the folder of the executable it copies).
std::filesystem::path helper_copy_path(const std::filesystem::path& folder);

// Writes `bytes` as the helper copy in `folder`: through a temporary file and a rename
// (a running copy cannot be overwritten in place), so that the copy is whole at every
// moment, keeping the replaced copy's permission bits (0755 for a new one; set-id bits
// are not carried over). Whatever is at that name is replaced, a link included: callers
// leave a link alone before calling. Returns the copy's path or the operating system's
// error text.
Expected<std::filesystem::path, std::string> write_helper_copy(const std::filesystem::path& folder,
                                                               std::string_view bytes);

// Replaces the credential-helper copy beside `exe` when it exists as a regular file
// (a symbolic link is left alone, a missing copy is not created). Returns its path when
// it was replaced; never fails.
std::optional<std::filesystem::path> refresh_cred_helper(const std::filesystem::path& exe,
                                                         std::string_view bytes);

// The path of the running executable.
Expected<std::filesystem::path, std::string> current_exe();

}  // namespace tavro::upgrade
