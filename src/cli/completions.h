#pragma once
#include <string>

#include "cli/cli.h"

namespace tavro::cli {

// The completion script of one shell for the whole command tree, program "tavro".
std::string completion_script(cmd::Shell shell);

}  // namespace tavro::cli
