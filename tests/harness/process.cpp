// Starting the real binary with a controlled environment and collecting its output; shell
// command lines.
#include "harness/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tavro::test {

namespace {

// The map keeps one value per name, in sorted order; entries from `env` override the PATH default
// and HOME, and a nullopt drops the variable. Example: home "/h" with env {"PATH": nullopt, "X":
// "1"} gives ["HOME=/h", "X=1"].
std::vector<std::string> build_env(const RunOptions& o) {
    std::map<std::string, std::optional<std::string>> vars;
    vars["PATH"] = kDefaultPath;
    if (o.home) vars["HOME"] = *o.home;
    for (const auto& [k, v] : o.env) vars[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : vars) {
        if (v) out.push_back(k + "=" + *v);
    }
    return out;
}

// The pointers point into the strings of `v`, so `v` must stay alive and unmodified until
// posix_spawn has used them. The trailing nullptr ends the array as exec expects.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The posix_spawn functions return an error number instead of setting errno, so `rc` itself is
// what strerror gets.
void check(int rc, const char* what) {
    if (rc != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(rc));
}

}  // namespace

// Both the Process and the pump thread hold this state. `mu` guards out, err and streams_closed,
// and `changed` is notified after each append and when the streams close.
struct Process::Impl {
    pid_t pid = -1;
    std::chrono::milliseconds limit{0};
    std::chrono::steady_clock::time_point started;
    mutable std::mutex mu;
    mutable std::condition_variable changed;
    std::string out, err;
    bool streams_closed = false;
    std::thread pump;
    bool reaped = false;
    int status = 0;

    // Feeds stdin and drains stdout/stderr until both output pipes close.
    void run_pump(int in_fd, int out_fd, int err_fd, std::string input) {
        std::size_t written = 0;
        // With no input the child's stdin is closed at once, so a child that reads it sees end of
        // file immediately.
        if (in_fd >= 0 && input.empty()) {
            ::close(in_fd);
            in_fd = -1;
        }
        // The loop ends only when both output pipes have closed; stdin, if still open, is closed
        // after the loop.
        while (out_fd >= 0 || err_fd >= 0) {
            pollfd fds[3];
            int n = 0;
            int idx_in = -1, idx_out = -1, idx_err = -1;
            if (in_fd >= 0) {
                idx_in = n;
                fds[n++] = {in_fd, POLLOUT, 0};
            }
            if (out_fd >= 0) {
                idx_out = n;
                fds[n++] = {out_fd, POLLIN, 0};
            }
            if (err_fd >= 0) {
                idx_err = n;
                fds[n++] = {err_fd, POLLIN, 0};
            }
            // A 100 ms timeout just repeats the loop. EINTR is retried, and any other poll failure
            // ends the loop with the streams then counted as closed.
            if (::poll(fds, static_cast<nfds_t>(n), 100) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // Any event on stdin, including an error or hang-up, leads to a write attempt. A hard
            // write error such as EPIPE counts the input as fully written, so stdin gets closed
            // rather than retried forever.
            if (idx_in >= 0 && fds[idx_in].revents) {
                ssize_t w = ::write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
                if (written >= input.size()) {
                    ::close(in_fd);
                    in_fd = -1;
                }
            }
            // Each ready pipe gives at most 64 KiB per pass. End of file or a read error other
            // than EAGAIN/EINTR closes that pipe and sets its fd to -1, which keeps it out of the
            // next poll.
            auto drain = [&](int idx, int& fd, std::string& sink) {
                if (idx < 0 || !fds[idx].revents) return;
                char buf[65536];
                ssize_t r = ::read(fd, buf, sizeof buf);
                if (r > 0) {
                    std::lock_guard<std::mutex> lock(mu);
                    sink.append(buf, static_cast<std::size_t>(r));
                    changed.notify_all();
                } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                    ::close(fd);
                    fd = -1;
                }
            };
            drain(idx_out, out_fd, out);
            drain(idx_err, err_fd, err);
        }
        if (in_fd >= 0) ::close(in_fd);
        // Setting the flag under the lock and notifying wakes wait_for_out and wait, both of which
        // wait on streams_closed.
        std::lock_guard<std::mutex> lock(mu);
        streams_closed = true;
        changed.notify_all();
    }
};

Process::Process(const std::vector<std::string>& args, const RunOptions& o)
    : impl_(std::make_shared<Impl>()) {
    // A child that leaves its stdin unread must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // posix_spawn does no PATH lookup, so `program` must name the file itself.
    std::string program = o.program.value_or(TAVRO_BIN);
    std::vector<std::string> argv{o.argv0.value_or(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envv = build_env(o);

    // O_CLOEXEC keeps the child from inheriting the parent's pipe ends; the descriptors dup2'd
    // onto 0, 1 and 2 are new and do not carry the flag.
    int in_pipe[2] = {-1, -1}, out_pipe[2], err_pipe[2];
    if (o.stdin_text && ::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");

    posix_spawn_file_actions_t fa;
    check(posix_spawn_file_actions_init(&fa), "file actions");
    if (o.stdin_text) {
        check(posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0), "dup2 stdin");
    } else {
        check(posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0), "open /dev/null");
    }
    check(posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1), "dup2 stdout");
    check(posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2), "dup2 stderr");
    // addchdir_np is a glibc extension; the chdir happens in the child, before the exec.
    if (!o.cwd.empty()) check(posix_spawn_file_actions_addchdir_np(&fa, o.cwd.c_str()), "chdir");

    posix_spawnattr_t attr;
    check(posix_spawnattr_init(&attr), "attr");
    // The parent ignores SIGPIPE, and an ignored disposition would pass to the child, so SIGPIPE
    // is reset to its default and the signal mask is cleared for the child.
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    auto cargv = c_strings(argv);
    auto cenv = c_strings(envv);
    int rc = posix_spawn(&impl_->pid, program.c_str(), &fa, &attr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // The parent closes the child's ends, so that end of file reaches the pump once the child (and
    // anything it passed them to) closes its own.
    if (o.stdin_text) ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) {
        if (o.stdin_text) ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    // Non-blocking stdin lets a large input be written in pieces without stalling the pump while
    // the child's output fills its pipes.
    if (o.stdin_text) ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    impl_->limit = o.limit;
    impl_->started = std::chrono::steady_clock::now();
    // The thread holds its own copy of the shared_ptr, so Impl outlives this Process if the thread
    // is detached in wait().
    impl_->pump = std::thread(
        [impl = impl_, in = o.stdin_text ? in_pipe[1] : -1, out = out_pipe[0], err = err_pipe[0],
         text = o.stdin_text.value_or("")] { impl->run_pump(in, out, err, text); });
}

// Only a Process whose wait() never ran is killed and reaped here.
Process::~Process() {
    if (!impl_->reaped) {
        kill();
        wait();
    }
}

int Process::pid() const {
    return impl_->pid;
}

std::string Process::out() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->out;
}

std::string Process::err() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->err;
}

// The predicate also stops on closed streams, so the text is checked again: the result is false
// both on time-out and when the child's output ended without it.
bool Process::wait_for_out(const std::string& text, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(impl_->mu);
    return impl_->changed.wait_for(lock, limit, [&] {
        return impl_->out.find(text) != std::string::npos || impl_->streams_closed;
    }) && impl_->out.find(text) != std::string::npos;
}

// Once reaped, the pid may belong to another process, so no signal is sent after that.
void Process::kill() {
    if (!impl_->reaped && impl_->pid > 0) ::kill(impl_->pid, SIGKILL);
}

// waitpid is polled every 2 ms. Past started + limit, SIGKILL is sent once and the loop keeps
// polling until the child is reaped. Example: the default limit is 15000 ms.
RunResult Process::wait() {
    RunResult r;
    if (!impl_->reaped) {
        auto deadline = impl_->started + impl_->limit;
        for (;;) {
            pid_t got = ::waitpid(impl_->pid, &impl_->status, WNOHANG);
            if (got == impl_->pid) break;
            if (got < 0 && errno != EINTR) break;
            if (std::chrono::steady_clock::now() > deadline && !r.timed_out) {
                r.timed_out = true;
                ::kill(impl_->pid, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Later calls skip the reaping and return the stored status with the output as it is now.
        impl_->reaped = true;
        // Output pipes may be held open by a grandchild; do not wait forever for them.
        {
            std::unique_lock<std::mutex> lock(impl_->mu);
            // This waits at most 5 seconds for the pump to see both pipes closed.
            impl_->changed.wait_for(lock, std::chrono::seconds(5),
                                    [&] { return impl_->streams_closed; });
        }
        // If the pipes are still open, the thread is detached; its own shared_ptr keeps Impl valid
        // while it runs.
        if (impl_->pump.joinable()) {
            if (impl_->streams_closed)
                impl_->pump.join();
            else
                impl_->pump.detach();
        }
    }
    // A child killed by a signal leaves `code` at -1 and sets `signal`.
    if (WIFEXITED(impl_->status)) r.code = WEXITSTATUS(impl_->status);
    if (WIFSIGNALED(impl_->status)) r.signal = WTERMSIG(impl_->status);
    std::lock_guard<std::mutex> lock(impl_->mu);
    r.out = impl_->out;
    r.err = impl_->err;
    return r;
}

RunResult run_tavro(const std::vector<std::string>& args, const RunOptions& options) {
    Process p(args, options);
    return p.wait();
}

std::unique_ptr<Process> spawn_tavro(const std::vector<std::string>& args,
                                     const RunOptions& options) {
    return std::make_unique<Process>(args, options);
}

// popen runs the line with /bin/sh -c. Only stdout is read; stderr goes wherever the test's own
// goes. A status that is not a normal exit gives -1.
int run_shell(const std::string& command, std::string* output) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    const int status = ::pclose(p);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Inside single quotes nothing is special except the quote itself. Each ' becomes '\'' (close the
// quote, an escaped quote, reopen it). Example: it's gives 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace tavro::test
