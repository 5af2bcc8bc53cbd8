// Not yet built: these commands fail plainly instead of pretending to work.
#include "commands/handlers.h"

namespace tavro {

Status cmd_pg(const Cli&, const PgCmd&, Output&) {
    return fail(CliError::failure("`pg` is not available in this build yet"));
}

}  // namespace tavro
