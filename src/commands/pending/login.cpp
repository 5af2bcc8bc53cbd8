// Not yet built: these commands fail plainly instead of pretending to work.
#include "commands/handlers.h"

namespace tavro {

Status cmd_login(const Cli&, const OptText&, bool, Output&) {
    return fail(CliError::failure("`login` is not available in this build yet"));
}

}  // namespace tavro
