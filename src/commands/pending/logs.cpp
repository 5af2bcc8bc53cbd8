// Not yet built: these commands fail plainly instead of pretending to work.
#include "commands/handlers.h"

namespace tavro {

Status cmd_logs(const Cli&, const cmd::Logs&, Output&) {
    return fail(CliError::failure("`logs` is not available in this build yet"));
}

}  // namespace tavro
