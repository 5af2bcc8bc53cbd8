// Reading and writing an app's secret object.
#include <fmt/format.h>

#include <optional>

#include "commands/secrets/secrets.h"

namespace tavro {

std::string secrets_path(const std::string& project) {
    return fmt::format("/v1/projects/{}/secrets", path_segment(project));
}

namespace {

std::string secret_path(const std::string& project, const std::string& id) {
    return fmt::format("/v1/projects/{}/secrets/{}", path_segment(project), path_segment(id));
}

// The id of the first listed secret named `name`; nothing when the list is not an
// array, nothing matches, or the match has no text id.
Result<std::optional<std::string>> find_secret_id(const Api& api, const std::string& project,
                                                  const std::string& name) {
    auto list = api.get(secrets_path(project));
    if (!list) return Unexpected(std::move(list).error());
    if (const Json* found = find_named(*list, name)) return json_string(*found, "/metadata/id");
    return std::optional<std::string>{};
}

}  // namespace

std::string secret_name_for(std::string_view app) {
    return "app-" + std::string(app);
}

Result<SecretMap> current_secret_map(const Api& api, const std::string& project,
                                     const std::string& name) {
    auto id = find_secret_id(api, project, name);
    if (!id) return Unexpected(std::move(id).error());
    SecretMap map;
    if (!id->has_value()) return map;
    auto revealed = api.post(secret_path(project, **id) + "/reveal", Json::object());
    if (!revealed) return Unexpected(std::move(revealed).error());
    const Json* data = json_at(*revealed, "/data");
    if (data == nullptr || !data->is_object()) return map;
    for (auto it = data->begin(); it != data->end(); ++it) {
        map[it.key()] = it->is_string() ? it->get<std::string>() : std::string();
    }
    return map;
}

Status write_secret(const Api& api, const std::string& project, const std::string& name,
                    const SecretMap& map) {
    auto id = find_secret_id(api, project, name);
    if (!id) return Unexpected(std::move(id).error());
    if (map.empty()) {
        if (id->has_value()) TAVRO_TRY(api.send_unread("DELETE", secret_path(project, **id)));
        return {};
    }
    Json data = Json::object();
    for (const auto& [key, value] : map) data[key] = value;
    if (id->has_value()) {
        TAVRO_TRY(api.send_unread("PATCH", secret_path(project, **id),
                                  Json{{"spec", Json{{"data", data}}}}));
    } else {
        TAVRO_TRY(api.send_unread("POST", secrets_path(project),
                                  Json{{"spec", Json{{"data", data}, {"name", name}}}}));
    }
    return {};
}

}  // namespace tavro
