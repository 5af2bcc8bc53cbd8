#pragma once
// Runs a program on a fresh pseudo-terminal (stdin, stdout and stderr all on it), so that
// the program sees a real terminal; the test answers what it prints.
#include <chrono>
#include <string>
#include <vector>

namespace tavro::test {

struct PtyResult {
    std::string screen;  // everything the program wrote to the terminal
    int exit_code = -1;  // -1 when it did not exit normally
};

// Starts `argv` (argv[0] is the path) with exactly `env` in `cwd`. When `wait_for` is not
// empty, waits until the terminal shows it and then types `answer` (no line end added);
// an empty `wait_for` types nothing. Ends when the program exits or after `limit`
// (the program is then killed and the result has exit_code -1).
PtyResult run_on_pty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& cwd, const std::string& wait_for, const std::string& answer,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace tavro::test
