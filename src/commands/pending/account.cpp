// Not yet built: these commands fail plainly instead of pretending to work.
#include "commands/handlers.h"

namespace tavro {

Status cmd_logout(Output&) {
    return fail(CliError::failure("`logout` is not available in this build yet"));
}

Status cmd_whoami(const Cli&, Output&) {
    return fail(CliError::failure("`whoami` is not available in this build yet"));
}

}  // namespace tavro
