#pragma once
// What the system records about a file: its kind, size, identity and mode.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "core/expected.h"
#include "platform/sys_error.h"

namespace tavro::platform {

enum class FileKind {
    Regular,
    Folder,
    Link,   // only from link_info: the others follow links
    Other,  // pipes, sockets, devices
};

// Which file it is: equal ids are the same file, under whatever name it was reached.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

struct FileInfo {
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
    FileId id;
    mode_t mode = 0;  // permission, set-id and sticky bits
};

// The file at `path`, symbolic links followed.
Expected<FileInfo, SysError> file_info(const std::string& path);

// The same, except that a symbolic link at `path` is described itself (kind `Link`).
Expected<FileInfo, SysError> link_info(const std::string& path);

// The file open as `fd`.
Expected<FileInfo, SysError> opened_file_info(int fd);

// The file `name` in the folder open as `folder_fd`, symbolic links followed.
Expected<FileInfo, SysError> file_info_in(int folder_fd, const std::string& name);

}  // namespace tavro::platform
