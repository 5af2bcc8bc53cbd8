/*
 * Runs a program on a new pseudo-terminal, collects everything it writes, and types one answer
 * once an expected text has appeared. The argv and env arrays and the terminal settings are built
 * before `forkpty`. The child then changes directory and calls `execve`. The parent polls the
 * master end with whatever time is left, appends each read to `screen`, and stops when the program
 * closes the terminal or the deadline kills it. It then reaps the child with `waitpid`, so only a
 * normal exit fills in `exit_code`.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tavro::test {

namespace {

// Returns pointers into the strings of `v` and not copies, so `v` must outlive every use of the
// result. `execve` takes non-const `char*`, which is why the `const_cast` is there.
std::vector<char*> c_strings(const std::vector<std::string>& v) {
    std::vector<char*> out;
    for (const std::string& s : v) out.push_back(const_cast<char*>(s.c_str()));
    // `execve` finds the end of each array by this null entry.
    out.push_back(nullptr);
    return out;
}

}  // namespace

PtyResult run_on_pty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& cwd, const std::string& wait_for, const std::string& answer,
                     std::chrono::milliseconds limit) {
    // Everything the child needs is prepared before the fork.
    std::vector<char*> args = c_strings(argv);
    std::vector<char*> envp = c_strings(env);
    // The settings start from raw mode and then turn canonical input and echo back on. With
    // `ONLCR`, each "\n" the program writes reaches `screen` as "\r\n".
    termios tio{};
    cfmakeraw(&tio);
    tio.c_lflag |= ICANON | ECHO;  // line discipline as a user's terminal has it
    tio.c_iflag |= ICRNL;
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_cc[VEOF] = 4;
    tio.c_cc[VMIN] = 1;

    int master = -1;
    // The pty becomes the child's controlling terminal and its stdin, stdout and stderr. If the
    // fork fails, the result keeps an empty screen and exit_code -1.
    pid_t pid = forkpty(&master, nullptr, &tio, nullptr);
    PtyResult result;
    if (pid < 0) return result;
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        // An ignored SIGPIPE would carry across `execve`, so the child gets the default back.
        signal(SIGPIPE, SIG_DFL);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }

    auto deadline = std::chrono::steady_clock::now() + limit;
    // When `wait_for` is empty, nothing is ever typed.
    bool answered = wait_for.empty();
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // After SIGKILL, `waitpid` reaps the killed child and `WIFEXITED` is false, so `exit_code`
        // stays -1.
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{master, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        // A poll timeout returns to the deadline check at the top of the loop.
        if (r <= 0) continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the program has exited and closed the terminal
        result.screen.append(buf, static_cast<std::size_t>(n));
        // The search runs over the whole screen so far, so a prompt split across two reads still
        // matches. `answered` makes the answer go out at most once.
        if (!answered && result.screen.find(wait_for) != std::string::npos) {
            answered = true;
            if (!answer.empty() && write(master, answer.data(), answer.size()) < 0) break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    // A child ended by a signal leaves -1. A failed `chdir` or `execve` shows up as 127.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

}  // namespace tavro::test
