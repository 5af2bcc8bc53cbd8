// `tavro pg list`: the project's databases with their phase and address.
#include <fmt/format.h>

#include "commands/pg.h"
#include "core/text.h"

namespace tavro {

namespace {

std::string vip_of(const Json& endpoints, const std::string& instance_id) {
    if (!endpoints.is_array()) return "-";
    for (const Json& e : endpoints) {
        auto owner = json_string(e, "/spec/instance");
        if (owner && *owner == instance_id) return json_string(e, "/status/vip").value_or("-");
    }
    return "-";
}

}  // namespace

Status pg_list(const PgSession& s, Output& out) {
    auto instances = s.api.get(s.path("/service-instances"));
    if (!instances) return fail(std::move(instances).error());
    auto endpoints = s.api.get(s.path("/service-endpoints"));
    if (!endpoints) return fail(std::move(endpoints).error());

    if (!out.json && instances->is_array()) {
        for (const Json& db : *instances) {
            out.line(fmt::format("{} {} {}",
                                 pad_right(json_string(db, "/spec/name").value_or("?"), 20),
                                 pad_right(json_string(db, "/status/phase").value_or("?"), 12),
                                 vip_of(*endpoints, pg_instance_id(db))));
        }
    }
    out.success(*instances);
    return {};
}

}  // namespace tavro
