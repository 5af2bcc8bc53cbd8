/*
 * Reports facts about the running process and sets its SIGPIPE handling. Filesystem failures come
 * back as a SysError carrying the error_code's value and message rather than as exceptions.
 */
#include "platform/process.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace tavro::platform {

namespace {

// The system's link to the running executable.
constexpr const char* kSelfExe = "/proc/self/exe";

}  // namespace

long process_id() {
    return static_cast<long>(::getpid());
}

Expected<std::string, SysError> executable_path() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink(kSelfExe, ec);
    if (ec) return Unexpected(SysError{ec.value(), ec.message()});
    return p.string();
}

std::string running_executable() {
    // Returns the link itself, not its target, so opening it reaches the running image even after
    // its file was moved or replaced.
    return kSelfExe;
}

Expected<std::string, SysError> current_dir() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    if (ec) return Unexpected(SysError{ec.value(), ec.message()});
    return p.string();
}

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace tavro::platform
