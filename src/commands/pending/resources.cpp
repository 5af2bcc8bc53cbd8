// Not yet built: these commands fail plainly instead of pretending to work.
#include "commands/handlers.h"

namespace tavro {

Status cmd_secrets(const Cli&, const SecretsCmd&, Output&) {
    return fail(CliError::failure("`secrets` is not available in this build yet"));
}

Status cmd_domains(const Cli&, const DomainsCmd&, Output&) {
    return fail(CliError::failure("`domains` is not available in this build yet"));
}

Status cmd_projects(const Cli&, const ProjectsCmd&, Output&) {
    return fail(CliError::failure("`projects` is not available in this build yet"));
}

Status cmd_configure_docker(const std::string&, Output&) {
    return fail(CliError::failure("`configure-docker` is not available in this build yet"));
}

}  // namespace tavro
