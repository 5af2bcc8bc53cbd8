#pragma once
#include <sys/types.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro::platform {

// For a file of the program's own (its executable), whose size is not outside input.
inline constexpr std::size_t kNoByteLimit = std::numeric_limits<std::size_t>::max();

// What `fd` gives until its end, at most `max_bytes`. More than that is an error,
// "{what} too large (more than N bytes)", with EFBIG in `error_number`; a read error is
// the system's text with its errno. Nothing beyond `max_bytes` + 1 is ever read, so
// memory stays bounded whatever the source.
Expected<std::string, std::string> read_fd(int fd, std::size_t max_bytes, const char* what,
                                           int* error_number = nullptr);

// The whole content of the regular file at `path`, at most `max_bytes` ("file too
// large (more than N bytes)" beyond, errno EFBIG). Opened non-blocking and checked
// with fstat, so a FIFO of that name never blocks and a directory is never read. The
// error is the system's text, or "not a regular file"; `error_number` receives errno
// (0 for "not a regular file") when given.
Expected<std::string, std::string> read_file(const std::string& path, std::size_t max_bytes,
                                             int* error_number = nullptr);

// The same, or nothing on any failure.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes);

// Creates the file `path` with `bytes`: nothing may be at that name (not even a link,
// which is never followed), the permission bits are `mode` whatever the umask, and the
// content is flushed to the storage device before the file is closed. On failure the
// file made here is removed (whatever stood at `path` before is not touched) and the
// system's error text is returned.
Expected<void, std::string> write_new_file(const std::string& path, std::string_view bytes,
                                           mode_t mode);

// Replaces `path` as a whole with `bytes` and the permission bits `mode`: the content is
// written to a new, flushed file of a unique name in the same folder
// ("{path without its extension}.{process id}.{n}.tmp") and renamed over `path`, so that
// readers and a crash see the old file or the new one, never a mix. A symbolic link at
// `path` is replaced, not followed. On failure nothing is left of the temporary file,
// `path` is untouched and the system's error text is returned.
Expected<void, std::string> replace_file(const std::string& path, std::string_view bytes,
                                         mode_t mode);

// Makes the latest renames and removals in `folder` durable; best effort.
void sync_folder(const std::string& folder);

// Creates `path` (permission bits `create_mode`, less the umask) or truncates the file
// there, following links, and writes `bytes` under that name. A failure after the file
// was opened may leave it empty or partial.
Expected<void, std::string> write_file_in_place(const std::string& path, std::string_view bytes,
                                                mode_t create_mode);

// Creates the missing folders above `path`, each with the permission bits `mode` whatever
// the umask (folders that exist are left as they are); the system's error text on
// failure, "Not a directory" when one of them is something else.
Expected<void, std::string> make_parent_dirs(const std::string& path, mode_t mode);

// The file that writing `path` changes: `path` itself, or, when it is a symbolic link,
// the end of its chain of links (each relative target taken from the folder of its
// link). The end need not exist yet: a dangling link names the file to create, so
// that the link stays in place. A loop, or a chain longer than the system follows,
// gives the system's error text.
Expected<std::string, std::string> link_destination(const std::string& path);

// The mode bits of the regular file at `path` (permissions, set-id and sticky bits),
// symbolic links followed, or nothing when there is none: a file replaced with new
// content keeps them.
std::optional<mode_t> existing_mode(const std::string& path);

// The same without the set-id and sticky bits: for an executable replaced with bytes from
// elsewhere, which does not inherit them.
std::optional<mode_t> existing_permissions(const std::string& path);

}  // namespace tavro::platform
