#pragma once
#include "cli/cli.h"
#include "core/expected.h"
#include "core/output.h"

namespace tavro {

// Routes one parsed command to its handler and returns the handler's result
// unchanged. `credential-helper` ends the process with the helper's code.
Status dispatch(const Cli& cli, Output& out);

}  // namespace tavro
