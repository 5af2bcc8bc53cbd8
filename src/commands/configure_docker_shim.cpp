// The helper copy `docker-credential-tavro` beside the running executable.
#include <filesystem>

#include <sys/stat.h>

#include "commands/configure_docker.h"
#include "platform/files.h"
#include "upgrade/replace.h"

namespace tavro {

Expected<std::string, std::string> install_cred_shim(const std::string& dir, const std::string& exe) {
    const std::string dest = upgrade::helper_copy_path(dir).string();
    struct stat st {};
    if (::lstat(dest.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return dest;
    auto bytes = platform::read_file(exe, platform::kNoByteLimit);
    if (!bytes) return Unexpected(std::move(bytes).error());
    auto written = upgrade::write_helper_copy(dir, *bytes);
    if (!written) return Unexpected(std::move(written).error());
    return written->string();
}

Expected<std::string, std::string> ensure_cred_shim() {
    auto exe = upgrade::current_exe();
    if (!exe) return Unexpected(std::move(exe).error());
    std::filesystem::path dir = exe->parent_path();
    if (dir.empty()) return Unexpected(std::string("cannot locate the tavro binary directory"));
    // The bytes come from /proc/self/exe, which stays readable even when the file
    // has been moved or replaced since start.
    return install_cred_shim(dir.string(), "/proc/self/exe");
}

}  // namespace tavro
