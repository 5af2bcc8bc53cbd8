#pragma once
// Managed databases, `tavro pg` (also typed `db`): the handler, the pieces shared
// between its sub-commands, and the entry points that tests drive in-process.
// pg.cpp opens every sub-command and holds `list` and `destroy`; create.cpp, uri.cpp
// (`uri` and `attach`) and failover.cpp hold the others.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_line.h"
#include "core/expected.h"
#include "core/json.h"
#include "core/output.h"
#include "session/api.h"
#include "session/routes.h"

namespace tavro::commands {

Result<void> run(const Cli& cli, const cmd::Pg& c, Output& out);

// The opening of every `pg` sub-command: the project and a connected API client.
struct PgSession {
    session::Api api;
    std::string project;
};

// The first element of `list` (when it is an array) whose "/spec/name" is the string
// `name`; nothing otherwise.
const Json* pg_find_instance(const Json& list, std::string_view name);
// The record's "/metadata/id" (an instance's, an offering's, a network's), or the empty
// text.
std::string pg_instance_id(const Json& instance);
// The id of the project's database `name`, from the listed instances; NotFound
// "no database '{name}'" when none is named so, Failure (1) when it has no id to put in a
// path.
Result<session::ServerId> pg_database_id(const PgSession& s, const std::string& name);

// The id of the network for a database endpoint: the wanted one by id or name, else the
// project's default, else the one named "paas", else the only one.
Result<std::string> resolve_pg_network(const PgSession& s, const OptText& wanted);

// The connection URI held by the credential secret "svc-{name}" ("" when the reveal
// carries none).
Result<std::string> pg_reveal_uri(const PgSession& s, const std::string& name);

// The URI with any password replaced by "****", for human eyes.
std::string mask_uri_password(std::string_view uri);

// The instance spec that orders a database (without the outer {"spec": …}).
Json pg_instance_spec(const pg_cmd::Create& c, const std::string& offering_id);

Result<void> pg_create(const PgSession& s, const pg_cmd::Create& c, Output& out);
Result<void> pg_failover(const PgSession& s, const pg_cmd::Failover& c, Output& out);
Result<void> pg_list(const PgSession& s, Output& out);
Result<void> pg_uri(const PgSession& s, const pg_cmd::Uri& c, Output& out);
Result<void> pg_attach(const PgSession& s, const pg_cmd::Attach& c, Output& out);
Result<void> pg_destroy(const PgSession& s, const pg_cmd::Destroy& c, Output& out);

}  // namespace tavro::commands
