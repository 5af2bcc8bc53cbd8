// Reading a database's connection URI from its credential secret "svc-{name}".
#include <fmt/format.h>

#include "commands/pg/pg.h"

namespace tavro {

Result<std::string> pg_reveal_uri(const PgSession& s, const std::string& name) {
    auto secrets = s.api.get(s.path("/secrets"));
    if (!secrets) return fail(std::move(secrets).error());
    const std::string secret = "svc-" + name;

    std::optional<std::string> id;
    if (secrets->is_array()) {
        for (const Json& item : *secrets) {
            auto n = json_string(item, "/spec/name");
            if (!n || *n != secret) continue;
            id = json_string(item, "/metadata/id");
            break;
        }
    }
    if (!id)
        return fail(
            CliError::not_found(fmt::format("credential secret for '{}' not ready yet", name)));

    auto revealed =
        s.api.post(s.path(fmt::format("/secrets/{}/reveal", path_segment(*id))), Json::object());
    if (!revealed) return fail(std::move(revealed).error());
    return json_string(*revealed, "/data/uri").value_or("");
}

}  // namespace tavro
