#pragma once
// The commands about the program itself: its reference (`docs`) and shell completion
// scripts (`completions`) in docs.cpp, the bundled agent skill (skill.cpp) and
// self-upgrade (upgrade.cpp).
#include "commands/command_line.h"
#include "core/expected.h"
#include "core/output.h"

namespace tavro::commands {

Result<void> run(const Cli& cli, const cmd::Docs& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Completions& c, Output& out);

Result<void> run(const Cli& cli, const cmd::Skill& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Upgrade& c, Output& out);

}  // namespace tavro::commands
