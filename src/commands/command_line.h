#pragma once
// The parsed command line under the names every handler uses: `Cli`, the option value
// types, and the command structs of cli/cli.h by their groups (`cmd::Deploy`,
// `pg_cmd::Create`...).
#include "cli/cli.h"

namespace tavro::commands {

using cli::Cli;
using cli::OptI64;
using cli::OptText;
using cli::OptU64;
using cli::Texts;

namespace cmd = cli::cmd;
namespace domains_cmd = cli::domains_cmd;
namespace logs_cmd = cli::logs_cmd;
namespace pg_cmd = cli::pg_cmd;
namespace projects_cmd = cli::projects_cmd;
namespace secrets_cmd = cli::secrets_cmd;

}  // namespace tavro::commands
