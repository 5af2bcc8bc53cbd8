// Placeholder parser until the command grammar lands: only the version flag works.
#include "cli/completions.h"
#include "cli/parse.h"

namespace tavro {

ParseOutcome parse_args(const std::vector<std::string>& args) {
    if (args.size() == 2 && (args[1] == "--version" || args[1] == "-V")) {
        return ParseExit{0, "tavro " TAVRO_VERSION "\n", false};
    }
    return ParseExit{2, "error: the command grammar is not available in this build yet\n", true};
}

std::string completion_script(cmd::Shell) { return {}; }

}  // namespace tavro
