#pragma once
// Files: reading them whole within a bound, writing them (new, replaced at once, or in
// place), following links, removing and renaming.
#include <sys/types.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "platform/fd.h"
#include "platform/folders.h"
#include "platform/sys_error.h"

namespace tavro::platform {

// For a file of the program's own (its executable), whose size is not outside input.
inline constexpr std::size_t kNoByteLimit = std::numeric_limits<std::size_t>::max();

// Opens the file at `path` for reading: without blocking (a FIFO of that name does not
// wait for a writer), close-on-exec, and never as the controlling terminal.
Expected<Fd, SysError> open_for_reading(const std::string& path);

// The whole content of the regular file at `path`, at most `max_bytes` ("file too
// large (more than N bytes)" beyond, errno EFBIG). Opened as above and checked with
// fstat, so a FIFO of that name never blocks and a directory is never read. The error
// is the system's, or "not a regular file" (errno 0).
Expected<std::string, SysError> read_file(const std::string& path, std::size_t max_bytes);

// Creates the file `path` with `bytes`: nothing may be at that name (not even a link,
// which is never followed), the permission bits are `mode` whatever the umask, and the
// content is flushed to the storage device before the file is closed. On failure the
// file made here is removed (whatever stood at `path` before is not touched).
Expected<void, SysError> write_new_file(const std::string& path, std::string_view bytes,
                                        mode_t mode);

// Replaces `path` as a whole with `bytes` and the permission bits `mode`: the content is
// written to a new, flushed file of a unique name in the same folder
// ("{path without its extension}.{process id}.{n}.tmp") and renamed over `path`, so that
// readers and a crash see the old file or the new one, never a mix. A symbolic link at
// `path` is replaced, not followed. On failure nothing is left of the temporary file and
// `path` is untouched.
Expected<void, SysError> replace_file(const std::string& path, std::string_view bytes, mode_t mode);

// Whether replace_file could write `path`'s new content once the folders above it are
// made with `mode`: those missing are made, a temporary file of the kind replace_file makes
// is created beside `path` and removed at once, and the folders made here are taken away
// again, so that the check leaves the file system as it found it. The error is the
// system's.
Expected<void, SysError> check_replaceable(const std::string& path, FolderMode mode);

// Makes the latest renames and removals in `folder` durable; best effort.
void sync_folder(const std::string& folder);

// Creates `path` (permission bits `create_mode`, less the umask) or truncates the file
// there, following links, and writes `bytes` under that name. A failure after the file
// was opened may leave it empty or partial.
Expected<void, SysError> write_file_in_place(const std::string& path, std::string_view bytes,
                                             mode_t create_mode);

// The file that writing `path` changes: `path` itself, or, when it is a symbolic link,
// the end of its chain of links (each relative target taken from the folder of its
// link). The end need not exist yet: a dangling link names the file to create, so
// that the link stays in place. A loop, or a chain longer than the system follows,
// is the system's error (ELOOP).
Expected<std::string, SysError> link_destination(const std::string& path);

// The mode bits of the regular file at `path` (permissions, set-id and sticky bits),
// symbolic links followed, or nothing when there is none: a file replaced with new
// content keeps them.
std::optional<mode_t> existing_mode(const std::string& path);

// The same without the set-id and sticky bits: for an executable replaced with bytes from
// elsewhere, which does not inherit them.
std::optional<mode_t> existing_permissions(const std::string& path);

// Removes the file or symbolic link at `path` (never a folder, never what a link leads
// to). Nothing at `path` counts as removed.
Expected<void, SysError> remove_file(const std::string& path);

// Renames `from` to `to` within one file system, replacing what is at `to`.
Expected<void, SysError> rename_file(const std::string& from, const std::string& to);

}  // namespace tavro::platform
