// Reading and writing an app's secret object.
#include <optional>

#include "commands/secrets/secrets.h"
#include "session/routes.h"

namespace tavro::commands {

using session::Api;
using session::find_named;
using session::ServerId;
namespace routes = session::routes;

namespace {

// The id of the first listed secret named `name`; nothing when the list is not an
// array, nothing matches, or the match has no text id. An empty id is a bad response.
Result<std::optional<ServerId>> find_secret_id(const Api& api, const std::string& project,
                                               const std::string& name) {
    // If listing the project's secrets fails, both current_secret_map and write_secret stop here
    // before they read or change anything.
    TAVRO_TRY_ASSIGN(auto list, api.get(routes::secrets(project)));
    const Json* found = find_named(list, name);
    // A match without a string at /metadata/id counts as absent, so write_secret would then POST a
    // new secret rather than PATCH it.
    auto id = found != nullptr ? json_string(*found, "/metadata/id") : std::nullopt;
    if (!id) return std::optional<ServerId>{};
    TAVRO_TRY_ASSIGN(auto checked, ServerId::check(std::move(*id), "secret"));
    return std::optional<ServerId>(std::move(checked));
}

}  // namespace

std::string secret_name_for(std::string_view app) {
    return "app-" + std::string(app);
}

Result<SecretMap> current_secret_map(const Api& api, const std::string& project,
                                     const std::string& name) {
    // With no secret there is nothing to reveal, and the empty map stands for it, so callers treat
    // a missing secret and an empty one alike.
    TAVRO_TRY_ASSIGN(auto id, find_secret_id(api, project, name));
    SecretMap map;
    if (!id.has_value()) return map;
    // The values come from the reveal route, sent an empty JSON object; the listing only supplies
    // the id.
    TAVRO_TRY_ASSIGN(auto revealed, api.post(routes::secret_reveal(project, *id), Json::object()));
    const Json* data = json_at(revealed, "/data");
    // A reveal response without an object at /data gives the empty map, not an error.
    if (data == nullptr || !data->is_object()) return map;
    for (auto it = data->begin(); it != data->end(); ++it) {
        // A value that is not a string becomes "", and a later write_secret sends it back that
        // way; for example {"A":"1","B":2} gives A="1", B="".
        map[it.key()] = it->is_string() ? it->get<std::string>() : std::string();
    }
    return map;
}

Result<void> write_secret(const Api& api, const std::string& project, const std::string& name,
                          const SecretMap& map) {
    // The id is looked up again at write time, so the choice between DELETE, PATCH and POST
    // follows the secret as it is listed now.
    TAVRO_TRY_ASSIGN(auto id, find_secret_id(api, project, name));
    if (map.empty()) {
        if (id.has_value()) TAVRO_TRY(api.send_unread("DELETE", routes::secret(project, *id)));
        return {};
    }
    Json data = Json::object();
    // Every key of the map is sent, not only the changed ones, in the map's byte order.
    for (const auto& [key, value] : map) data[key] = value;
    if (id.has_value()) {
        // The PATCH body carries only spec.data, so the secret's name stays as it was.
        TAVRO_TRY(api.send_unread("PATCH", routes::secret(project, *id),
                                  Json{{"spec", Json{{"data", data}}}}));
    } else {
        // A new secret also needs its name in the spec, unlike the PATCH above.
        TAVRO_TRY(api.send_unread("POST", routes::secrets(project),
                                  Json{{"spec", Json{{"data", data}, {"name", name}}}}));
    }
    return {};
}

}  // namespace tavro::commands
