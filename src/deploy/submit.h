#pragma once
// Submitting a deploy: the deploy body of a manifest, POSTed to the project's apps. Both
// `deploy` and the redeploy after a secret change go through here.
#include <optional>
#include <string>

#include "core/expected.h"
#include "core/json.h"
#include "manifest/app_toml.h"
#include "session/api.h"

namespace tavro::deploy {

// What the caller makes of the platform's reply.
enum class DeployReply {
    Read,     // the reply is parsed (the app's id and version), as by Api::post
    Ignored,  // any 2xx is success whatever its body holds; the result is null
};

// Builds the deploy body of `manifest` (deploy_spec, `image` overriding [deploy].image)
// and POSTs it to the project's apps. An error of either step is returned unchanged.
Result<JsonDocument> submit_deploy(const session::Api& api, const std::string& project,
                                   const manifest::AppToml& manifest,
                                   const std::optional<std::string>& image, DeployReply reply);

}  // namespace tavro::deploy
