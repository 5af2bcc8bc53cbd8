// `tavro pg destroy NAME --yes`: delete a database. It never prompts, and without --yes
// it refuses in both modes: a database deleted unasked takes its data with it.
#include <fmt/format.h>

#include "commands/pg/pg.h"

namespace tavro {

Status pg_destroy(const PgSession& s, const pg_cmd::Destroy& c, Output& out) {
    if (!c.yes)
        return fail(CliError::usage(fmt::format("refusing to destroy '{}' without --yes", c.name)));

    auto instances = s.api.get(s.path("/service-instances"));
    if (!instances) return fail(std::move(instances).error());
    const Json* found = pg_find_instance(*instances, c.name);
    if (!found) return fail(CliError::not_found(fmt::format("no database '{}'", c.name)));

    auto gone = s.api.del(s.path("/service-instances/" + path_segment(pg_instance_id(*found))));
    if (!gone) return fail(std::move(gone).error());
    out.line(fmt::format("✓ Destroyed {}.", c.name));
    out.success(Json{{"destroyed", true}, {"name", c.name}});
    return {};
}

}  // namespace tavro
