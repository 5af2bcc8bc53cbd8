#pragma once
// The static-site step of deploy: packs the site directory, pushes it to the platform's
// registry under "v{N}" and "latest", emits the "packed" and "pushed" events and returns
// the artifact reference "{registry}/{project}/{app}@{digest}" that the deploy sends as
// its image.
#include <string>

#include "core/expected.h"
#include "core/output.h"
#include "manifest/app_toml.h"
#include "session/api.h"

namespace tavro::deploy {

Result<std::string> static_site_step(const session::Api& api, const std::string& project,
                                     const manifest::AppToml& t, Output& out);

}  // namespace tavro::deploy
