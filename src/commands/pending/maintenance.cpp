// Not yet built: these commands fail plainly instead of pretending to work.
#include "commands/handlers.h"

namespace tavro {

Status cmd_upgrade(bool, const OptText&, bool, Output&) {
    return fail(CliError::failure("`upgrade` is not available in this build yet"));
}

Status cmd_skill(bool, const OptText&, Output&) {
    return fail(CliError::failure("`skill` is not available in this build yet"));
}

}  // namespace tavro
