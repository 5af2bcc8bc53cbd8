#pragma once
// The static-site step of `deploy`: pack the site directory, push it to the platform's
// OCI registry under "v{N}" and "latest", and hand back the pushed reference.
#include <string>

#include "core/expected.h"
#include "core/output.h"
#include "manifest/app_toml.h"
#include "session/api.h"

namespace tavro {

// Returns "{registry host}/{project}/{app}@{manifest digest}", the image to deploy.
// Emits the "packed" and "pushed" events through `out`.
Result<std::string> static_site_step(const Api& api, const std::string& project, const AppToml& manifest, Output& out);

}  // namespace tavro
