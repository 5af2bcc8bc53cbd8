/*
 * Builds the deploy body and POSTs it to the project's apps route. With DeployReply::Ignored the
 * reply goes unread, and success returns an empty JsonDocument.
 */
#include "deploy/submit.h"

#include "deploy/spec.h"
#include "session/routes.h"

namespace tavro::deploy {

using manifest::AppToml;
using session::Api;
namespace routes = session::routes;

Result<JsonDocument> submit_deploy(const Api& api, const std::string& project,
                                   const AppToml& manifest, const std::optional<std::string>& image,
                                   DeployReply reply) {
    TAVRO_TRY_ASSIGN(auto body, deploy_spec(manifest, image));
    const std::string path = routes::apps(project);
    if (reply == DeployReply::Read) return api.post(path, body);
    TAVRO_TRY(api.send_unread("POST", path, body));
    return JsonDocument();
}

}  // namespace tavro::deploy
