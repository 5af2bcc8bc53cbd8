#include "platform/folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/platform.h"

namespace tavro::platform {

namespace {

// Creates the one folder `part`, whose parent exists, unless a folder is there already.
Expected<void, SysError> make_folder(const std::string& part, FolderMode mode) {
    // Made with the umask applied, so never wider than an exact mode even for a moment,
    // then given exactly that mode.
    if (::mkdir(part.c_str(), mode.bits) == 0) {
        if (mode.exact && ::chmod(part.c_str(), mode.bits) != 0)
            return Unexpected(last_sys_error());
        return {};
    }
    if (errno != EEXIST) return Unexpected(last_sys_error());
    auto there = file_info(part);
    if (!there) {
        // A link that leads nowhere: the name is taken all the same.
        if (there.error().number == ENOENT) return Unexpected(sys_error(EEXIST));
        return Unexpected(std::move(there).error());
    }
    if (there->kind != FileKind::Folder) return Unexpected(sys_error(ENOTDIR));
    return {};
}

struct FolderCloser {
    void operator()(DIR* h) const { ::closedir(h); }
};

}  // namespace

Expected<void, SysError> make_folders(const std::string& folder, FolderMode mode) {
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        TAVRO_TRY(make_folder(folder.substr(0, pos), mode));
    }
    return {};
}

Expected<void, SysError> make_parent_dirs(const std::string& path, FolderMode mode) {
    const auto sep = path.find_last_of(kPathSeparators);
    if (sep == std::string::npos || sep == 0) return {};
    return make_folders(path.substr(0, sep), mode);
}

Expected<std::vector<FolderEntry>, SysError> list_folder(const std::string& folder) {
    std::unique_ptr<DIR, FolderCloser> h(::opendir(folder.c_str()));
    if (!h) return Unexpected(last_sys_error());
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(h.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<FolderEntry> entries;
    entries.reserve(names.size());
    const int fd = ::dirfd(h.get());
    for (std::string& name : names) {
        auto info = file_info_in(fd, name);
        entries.push_back({std::move(name), info ? std::optional(*info) : std::nullopt});
    }
    return entries;
}

}  // namespace tavro::platform
