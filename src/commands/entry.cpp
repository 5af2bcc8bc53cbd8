#include "commands/entry.h"

#include <csignal>
#include <string>
#include <vector>

#include "cli/parse.h"
#include "commands/handlers.h"
#include "commands/router.h"
#include "platform/platform.h"

namespace tavro {

bool invoked_as_cred_helper(std::string_view program_path) {
    std::string_view name = program_path;
    // A trailing separator does not start another component ("dir/name/" names "name").
    while (name.size() > 1 && name.find_last_of(platform::kPathSeparators) == name.size() - 1) {
        name.remove_suffix(1);
    }
    if (auto slash = name.find_last_of(platform::kPathSeparators); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    // The stem drops the last extension, unless the only dot leads the name.
    if (name != "..") {
        if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
    }
    return name == "docker-credential-tavro";
}

int run_main(int argc, char** argv) {
    // A closed pipe must never kill the process: writes just fail.
    std::signal(SIGPIPE, SIG_IGN);

    if (argc > 0 && invoked_as_cred_helper(argv[0])) {
        return credential_helper(argc > 1 ? argv[1] : "");
    }

    std::vector<std::string> args(argv, argv + argc);
    ParseOutcome parsed = parse_args(args);
    if (auto* exit = std::get_if<ParseExit>(&parsed)) {
        write_all(exit->to_stderr ? stderr : stdout, exit->text);
        return exit->code;
    }
    const Cli& cli = std::get<Cli>(parsed);
    Output out(command_name(cli.cmd), cli.json);
    Status result = dispatch(cli, out);
    if (result.ok()) return 0;
    out.error(result.error());
    return exit_value(result.error().code);
}

}  // namespace tavro
