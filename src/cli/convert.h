#pragma once
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/matches.h"

namespace tavro::cli {

// Turns a finished parse into the Cli value. On failure returns nothing and sets `why`
// (a guard: a parse the grammar accepted always converts).
std::optional<Cli> convert(const Levels& levels, std::string& why);

}  // namespace tavro::cli
