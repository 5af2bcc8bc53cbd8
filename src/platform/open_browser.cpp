/*
 * Starts the desktop opener as a child through posix_spawnp, so the URL reaches it as one argument
 * with no shell parsing. The spawn attributes and file actions are made, used once and destroyed
 * on every path. Any failed set-up step just returns, and the spawn result is not examined.
 */
#include "platform/open_browser.h"

#include <fcntl.h>
#include <spawn.h>

#include <csignal>

extern char** environ;

namespace tavro::platform {

void open_browser(const std::string& url) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return;
    }
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // This process ignores SIGPIPE; the opener gets the ordinary disposition back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    std::string program = "xdg-open";
    // argv takes non-const char pointers, so the program name and URL are copied into strings
    // whose data() is writable.
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);

    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace tavro::platform
