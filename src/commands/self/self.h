#pragma once
// The commands about the program itself: its reference (`docs`) and shell completion
// scripts (`completions`) in docs.cpp, the bundled agent skill (commands/skill.cpp) and
// self-upgrade (commands/upgrade.cpp).
#include "cli/cli.h"
#include "core/expected.h"
#include "core/output.h"

namespace tavro {

Status run(const Cli& cli, const cmd::Docs& c, Output& out);
Status run(const Cli& cli, const cmd::Completions& c, Output& out);

Status cmd_skill(bool install, const OptText& dir, Output& out);
inline Status run(const Cli&, const cmd::Skill& c, Output& out) {
    return cmd_skill(c.install, c.dir, out);
}

Status cmd_upgrade(bool check, const OptText& version, bool force, Output& out);
inline Status run(const Cli&, const cmd::Upgrade& c, Output& out) {
    return cmd_upgrade(c.check, c.version, c.force, out);
}

}  // namespace tavro
