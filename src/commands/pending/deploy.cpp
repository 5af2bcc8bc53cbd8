// Not yet built: these commands fail plainly instead of pretending to work.
#include "commands/handlers.h"

namespace tavro {

Status cmd_init(const OptText&, const OptText&, const OptI64&, const std::string&, Output&) {
    return fail(CliError::failure("`init` is not available in this build yet"));
}

Status cmd_deploy(const Cli&, const OptText&, bool, const std::string&, Output&) {
    return fail(CliError::failure("`deploy` is not available in this build yet"));
}

}  // namespace tavro
