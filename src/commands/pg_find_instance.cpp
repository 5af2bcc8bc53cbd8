// Finding a managed database by name in the platform's instance list.
#include "commands/pg/pg.h"

namespace tavro {

const Json* pg_find_instance(const Json& list, std::string_view name) {
    if (!list.is_array()) return nullptr;
    for (const Json& item : list) {
        auto found = json_string(item, "/spec/name");
        if (found && *found == name) return &item;
    }
    return nullptr;
}

std::string pg_instance_id(const Json& instance) {
    return json_string(instance, "/metadata/id").value_or("");
}

}  // namespace tavro
