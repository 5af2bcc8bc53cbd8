#pragma once
#include <string>
#include <variant>
#include <vector>

#include "cli/cli.h"

namespace tavro::cli {

// What the parser ends with when it yields no Cli: help or version (code 0, stdout),
// or a usage error or help shown for a missing command (code 2, stderr).
struct ParseExit {
    int code = 2;
    std::string text;  // complete, with its final line end
    bool to_stderr = true;
};

using ParseOutcome = std::variant<Cli, ParseExit>;

// Parses the program arguments; args[0] is the program path as given.
ParseOutcome parse_args(const std::vector<std::string>& args);

}  // namespace tavro::cli
