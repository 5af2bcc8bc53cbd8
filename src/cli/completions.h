#pragma once
#include <string_view>

#include "cli/cli.h"

namespace tavro::cli {

// The completion script of one shell for the whole command tree, program "tavro": built
// once, with the program.
std::string_view completion_script(cmd::Shell shell);

}  // namespace tavro::cli
