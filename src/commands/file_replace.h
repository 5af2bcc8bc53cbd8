#pragma once
// Replacing a file as a whole: readers see the old content or the new, never a mix.
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "core/expected.h"

namespace tavro {

// Writes `bytes` to a temporary file in the folder of `path` with `mode`, flushes it to
// the storage device and renames it over `path`. On failure the temporary file is
// removed, `path` is untouched and the operating system's error text is returned.
Expected<void, std::string> replace_file(const std::string& path, std::string_view bytes, mode_t mode);

// The file that writing `path` changes: `path` itself, or, when it is a symbolic link,
// the end of its chain of links (each relative target taken from the folder of its
// link). The end need not exist yet: a dangling link names the file to create, so
// that the link stays in place. A loop, or a chain longer than the system follows,
// gives the operating system's error text.
Expected<std::string, std::string> link_destination(const std::string& path);

// The permission bits of the regular file at `path` (symbolic links followed), or
// nothing when there is none.
std::optional<mode_t> existing_mode(const std::string& path);

}  // namespace tavro
