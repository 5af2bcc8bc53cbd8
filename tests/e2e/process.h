#pragma once
// Runs a program the way a user's shell would, with a controlled environment: a given
// argument list, working folder and environment (nothing inherited), stdin from
// /dev/null; stdout and stderr captured whole.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tavro::testing {

struct Ran {
    int code = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline Ran run_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                       const std::filesystem::path& cwd) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "tavro-run-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return {};
    fs::path io = tmpl;
    std::string out_path = (io / "out").string(), err_path = (io / "err").string();

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env_lines;
    for (const auto& [k, v] : env) env_lines.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& l : env_lines) envp.push_back(l.data());
    envp.push_back(nullptr);

    Ran ran;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        pid_t w;
        do {
            w = ::waitpid(pid, &status, 0);
        } while (w < 0 && errno == EINTR);
        if (w == pid && WIFEXITED(status)) ran.code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    ran.out = slurp(out_path);
    ran.err = slurp(err_path);
    fs::remove_all(io);
    return ran;
}

// Whether the binary parses its full command line yet (until the grammar lands, only
// --version works). TEMPORARY: removed once the grammar is merged.
inline bool grammar_ready() {
    return run_process({TAVRO_BIN, "skill", "--help"}, {}, std::filesystem::temp_directory_path()).code == 0;
}

}  // namespace tavro::testing
