#pragma once
#include <string>

#include "cli/cli.h"
#include "cli/matches.h"
#include "core/expected.h"

namespace tavro::cli {

// Turns a finished parse into the Cli value, or tells why it cannot (a guard: a parse the
// grammar accepted always converts).
Expected<Cli, std::string> convert(const Levels& levels);

}  // namespace tavro::cli
