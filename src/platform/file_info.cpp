/*
 * Turns stat records into FileInfo: each public function fills a zeroed stat buffer with one call
 * (by path, by path without following a final link, by descriptor, or by name in an open folder)
 * and passes the result to info, which returns the errno on failure.
 */
#include "platform/file_info.h"

#include <sys/stat.h>

namespace tavro::platform {

namespace {

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISLNK(mode)) return FileKind::Link;
    return FileKind::Other;
}

Expected<FileInfo, SysError> info(int result, const struct stat& st) {
    if (result != 0) return Unexpected(last_sys_error());
    // 07777 keeps the permission, set-id and sticky bits and drops the file-type bits that kind_of
    // has already read.
    return FileInfo{
        kind_of(st.st_mode), static_cast<std::uint64_t>(st.st_size),
        FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
        static_cast<mode_t>(st.st_mode & 07777)};
}

}  // namespace

Expected<FileInfo, SysError> file_info(const std::string& path) {
    struct stat st {};
    const int result = ::stat(path.c_str(), &st);
    return info(result, st);
}

Expected<FileInfo, SysError> link_info(const std::string& path) {
    struct stat st {};
    const int result = ::lstat(path.c_str(), &st);
    return info(result, st);
}

Expected<FileInfo, SysError> opened_file_info(int fd) {
    struct stat st {};
    const int result = ::fstat(fd, &st);
    return info(result, st);
}

Expected<FileInfo, SysError> file_info_in(int folder_fd, const std::string& name) {
    struct stat st {};
    const int result = ::fstatat(folder_fd, name.c_str(), &st, 0);
    return info(result, st);
}

}  // namespace tavro::platform
