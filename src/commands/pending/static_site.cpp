// Not yet built: the static-site step fails plainly instead of deploying nothing.
// Delete this file when src/deploy/static_site.cpp lands.
#include "deploy/static_site.h"

namespace tavro {

Result<std::string> static_site_step(const Api&, const std::string&, const AppToml&, Output&) {
    return fail(CliError::failure("static sites are not available in this build yet"));
}

}  // namespace tavro
