// Not yet built: these commands fail plainly instead of pretending to work.
#include "commands/handlers.h"

namespace tavro {

Status cmd_docs(bool, Output&) {
    return fail(CliError::failure("`docs` is not available in this build yet"));
}

}  // namespace tavro
