// Choosing the project network in which a database endpoint is wired.
#include <fmt/format.h>

#include "commands/pg/pg.h"

namespace tavro {

namespace {

std::string network_id(const Json& network) {
    return json_string(network, "/metadata/id").value_or("");
}

bool named(const Json& network, std::string_view pointer, std::string_view text) {
    auto v = json_string(network, pointer);
    return v && *v == text;
}

}  // namespace

Result<std::string> resolve_pg_network(const PgSession& s, const OptText& wanted) {
    auto reply = s.api.get(s.path("/networks"));
    if (!reply) return fail(std::move(reply).error());
    const Json empty = Json::array();
    const Json& networks = reply->is_array() ? *reply : empty;

    if (wanted) {
        for (const Json& n : networks) {
            if (named(n, "/metadata/id", *wanted) || named(n, "/spec/name", *wanted))
                return network_id(n);
        }
        return fail(
            CliError::not_found(fmt::format("network '{}' not found in {}", *wanted, s.project)));
    }
    for (const Json& n : networks) {
        if (json_bool(n, "/spec/default") == true) return network_id(n);
    }
    for (const Json& n : networks) {
        if (named(n, "/spec/name", "paas")) return network_id(n);
    }
    if (networks.size() == 1) return network_id(networks[0]);
    if (networks.empty()) {
        return fail(
            CliError::usage("no network in this project — create one first or pass --network"));
    }
    return fail(CliError::usage("multiple networks — pass --network"));
}

}  // namespace tavro
