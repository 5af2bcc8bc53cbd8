// The redeploy body of a secret change: the manifest's ordinary deploy spec.
#include "commands/secrets.h"

namespace tavro {

Result<Json> redeploy_body(const AppToml&) {
    // The deploy spec builder is not in this build yet.
    return fail(CliError::failure("redeploy is not available in this build yet"));
}

}  // namespace tavro
