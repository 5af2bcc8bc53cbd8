#pragma once
// Running programs from a test: the real binary in a controlled environment (in the
// foreground or the background), and shell command lines.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavro::test {

inline constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

struct RunOptions {
    // HOME of the child; nothing leaves HOME unset (unless `env` sets it).
    std::optional<std::string> home;
    // Working directory; empty means the test's own.
    std::string cwd;
    // Added to PATH and HOME; a value of nothing removes the variable (even PATH/HOME).
    std::map<std::string, std::optional<std::string>> env;
    // Written to the child's stdin, then closed; nothing gives /dev/null.
    std::optional<std::string> stdin_text;
    // The executable to start (default TAVRO_BIN) and the argv[0] it sees (default the
    // executable's path).
    std::optional<std::string> program;
    std::optional<std::string> argv0;
    // The child is killed after this long (RunResult::timed_out).
    std::chrono::milliseconds limit{15000};
};

struct RunResult {
    int code = -1;   // exit code; -1 when killed by a signal
    int signal = 0;  // the signal that ended it, if any
    bool timed_out = false;
    std::string out;
    std::string err;
};

// A child running in the background; its output is collected as it comes.
class Process {
  public:
    Process(const std::vector<std::string>& args, const RunOptions& options);
    ~Process();  // kills the child if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const;
    std::string out() const;  // stdout so far
    std::string err() const;  // stderr so far
    // Waits until stdout holds `text`; false on time-out or when the child ended first.
    bool wait_for_out(const std::string& text,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    // Waits for the end (killing the child after the RunOptions limit).
    RunResult wait();
    void kill();

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // shared with the thread that collects the output
};

// Runs the program to its end. `args` excludes argv[0].
RunResult run_tavro(const std::vector<std::string>& args, const RunOptions& options = {});
std::unique_ptr<Process> spawn_tavro(const std::vector<std::string>& args,
                                     const RunOptions& options = {});

// Runs a command line with /bin/sh in the test's own environment; gives its exit status
// (-1 when it did not exit) and fills `output` with its stdout.
int run_shell(const std::string& command, std::string* output = nullptr);
// `s` in single quotes, for a command line.
std::string shell_quote(const std::string& s);

}  // namespace tavro::test
