#pragma once
// Folders: the one maker of new folders, and listing a folder in a fixed order.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "platform/file_info.h"
#include "platform/sys_error.h"

namespace tavro::platform {

// The permission bits that the maker gives the folders it creates.
struct FolderMode {
    // Exactly `bits`, whatever the umask: for the folders on the way to secrets. A folder
    // is never wider than `bits`, not even for a moment.
    FolderMode(mode_t bits) : bits(bits), exact(true) {}  // a plain mode is an exact one
    // 0777 less the umask: what any program's new folder gets.
    static FolderMode user_default() {
        FolderMode mode(0777);
        mode.exact = false;
        return mode;
    }

    mode_t bits;
    bool exact;
};

// Creates `folder` and the missing folders above it, each with `mode`; folders that exist
// are left as they are. The error is the system's, "Not a directory" when one of them is
// something else and "File exists" when a link that leads nowhere stands in the way.
Expected<void, SysError> make_folders(const std::string& folder, FolderMode mode);

// The same for the folders above the file `path` (not `path` itself).
Expected<void, SysError> make_parent_dirs(const std::string& path, FolderMode mode);

struct FolderEntry {
    std::string name;
    // What the entry is, links followed; nothing when that cannot be read (a link that
    // leads nowhere, say).
    std::optional<FileInfo> info;
};

// The entries of `folder`, "." and ".." left out, in the byte order of their names.
Expected<std::vector<FolderEntry>, SysError> list_folder(const std::string& folder);

}  // namespace tavro::platform
