// The redeploy body of a secret change: the manifest's ordinary deploy spec.
#include "commands/secrets.h"
#include "deploy/spec.h"

namespace tavro {

Result<Json> redeploy_body(const AppToml& manifest) { return deploy_spec(manifest, std::nullopt); }

}  // namespace tavro
