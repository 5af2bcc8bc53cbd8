// The helper copy `docker-credential-tavro` beside the running executable.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/configure_docker.h"
#include "commands/file_replace.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace tavro {

Expected<std::string, std::string> install_cred_shim(const std::string& dir, const std::string& exe) {
    std::string dest = (std::filesystem::path(dir) / platform::helper_file_name()).string();
    struct stat st {};
    if (::lstat(dest.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return dest;
    auto bytes = platform::read_file(exe, platform::kNoByteLimit);
    if (!bytes) return Unexpected(std::move(bytes).error());
    auto done = replace_file(dest, *bytes, existing_mode(dest).value_or(0755));
    if (!done) return Unexpected(std::move(done).error());
    return dest;
}

Expected<std::string, std::string> ensure_cred_shim() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Unexpected(ec.message());
    std::filesystem::path dir = exe.parent_path();
    if (dir.empty()) return Unexpected(std::string("cannot locate the tavro binary directory"));
    // The bytes come from /proc/self/exe, which stays readable even when the file
    // has been moved or replaced since start.
    return install_cred_shim(dir.string(), "/proc/self/exe");
}

}  // namespace tavro
