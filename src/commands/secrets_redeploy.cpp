// The redeploy body of a secret change: the same body a deploy of the manifest sends.
#include "commands/secrets/secrets.h"
#include "deploy/spec.h"

namespace tavro {

Result<Json> redeploy_body(const AppToml& manifest) { return deploy_spec(manifest, std::nullopt); }

}  // namespace tavro
