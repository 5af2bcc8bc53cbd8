// `tavro pg` (also typed `db`): the opening shared by the managed-database sub-commands,
// finding a database by name, and the two short sub-commands `list` and `destroy`.
#include "commands/pg/pg.h"

#include <fmt/format.h>

#include <string_view>
#include <unordered_map>

#include "core/text.h"
#include "manifest/app_toml.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::commands {

using manifest::AppToml;
using manifest::load_app_toml;
using session::Api;
using session::find_named;
using session::resolve_project;
namespace routes = session::routes;

namespace {

// The string at `pointer`, viewed in place; nothing when absent or not a string.
const std::string* string_at(const Json& doc, std::string_view pointer) {
    const Json* v = json_at(doc, pointer);
    return v != nullptr && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

std::string_view text_or(const std::string* text, std::string_view fallback) {
    return text != nullptr ? std::string_view(*text) : fallback;
}

// The VIP of each instance id, taken from the first endpoint that names the instance
// (a later endpoint of the same instance never counts, even when the first has no VIP).
// The views point into `endpoints`, which must outlive the index.
std::unordered_map<std::string_view, std::string_view> vip_index(const Json& endpoints) {
    std::unordered_map<std::string_view, std::string_view> index;
    if (!endpoints.is_array()) return index;
    index.reserve(endpoints.size());
    for (const Json& e : endpoints) {
        const std::string* owner = string_at(e, "/spec/instance");
        if (owner == nullptr) continue;
        index.try_emplace(*owner, text_or(string_at(e, "/status/vip"), "-"));
    }
    return index;
}

// One handler per sub-command: the visit below does not compile while one is missing.
Result<void> run_sub(const PgSession& s, const pg_cmd::Create& c, Output& out) {
    return pg_create(s, c, out);
}
Result<void> run_sub(const PgSession& s, const pg_cmd::Failover& c, Output& out) {
    return pg_failover(s, c, out);
}
Result<void> run_sub(const PgSession& s, const pg_cmd::List&, Output& out) {
    return pg_list(s, out);
}
Result<void> run_sub(const PgSession& s, const pg_cmd::Uri& c, Output& out) {
    return pg_uri(s, c, out);
}
Result<void> run_sub(const PgSession& s, const pg_cmd::Attach& c, Output& out) {
    return pg_attach(s, c, out);
}
Result<void> run_sub(const PgSession& s, const pg_cmd::Destroy& c, Output& out) {
    return pg_destroy(s, c, out);
}

}  // namespace

const Json* pg_find_instance(const Json& list, std::string_view name) {
    return find_named(list, name);
}

std::string pg_instance_id(const Json& instance) {
    return json_string(instance, "/metadata/id").value_or("");
}

Result<session::ServerId> pg_database_id(const PgSession& s, const std::string& name) {
    TAVRO_TRY_ASSIGN(auto instances, s.api.get(routes::service_instances(s.project)));
    const Json* found = pg_find_instance(instances, name);
    if (!found) return fail(CliError::not_found(fmt::format("no database '{}'", name)));
    return session::ServerId::check(pg_instance_id(*found), "database");
}

Result<void> run(const Cli& cli, const cmd::Pg& pg, Output& out) {
    // The manifest only names the project here; a missing or broken one is ignored.
    std::optional<AppToml> manifest;
    if (auto loaded = load_app_toml()) manifest = std::move(*loaded);
    TAVRO_TRY_ASSIGN(auto project, resolve_project(cli, manifest ? &*manifest : nullptr));
    TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));
    const PgSession s{std::move(api), std::move(project)};

    return std::visit([&](const auto& c) { return run_sub(s, c, out); }, pg.cmd);
}

// `tavro pg list`: the project's databases with their phase and address.
Result<void> pg_list(const PgSession& s, Output& out) {
    TAVRO_TRY_ASSIGN(auto instances, s.api.get(routes::service_instances(s.project)));
    TAVRO_TRY_ASSIGN(auto endpoints, s.api.get(routes::service_endpoints(s.project)));

    if (!out.json && instances->is_array()) {
        const auto vips = vip_index(endpoints);
        for (const Json& db : *instances) {
            auto vip = vips.find(text_or(string_at(db, "/metadata/id"), ""));
            out.line_of({outside_text(text_or(string_at(db, "/spec/name"), "?"), 20), " ",
                         outside_text(text_or(string_at(db, "/status/phase"), "?"), 12), " ",
                         outside_text(vip != vips.end() ? vip->second : std::string_view("-"))});
        }
    }
    out.success(instances);
    return {};
}

// `tavro pg destroy NAME --yes`: delete a database. It never prompts, and without --yes
// it refuses in both modes: a database deleted unasked takes its data with it.
Result<void> pg_destroy(const PgSession& s, const pg_cmd::Destroy& c, Output& out) {
    if (!c.yes)
        return fail(CliError::usage(fmt::format("refusing to destroy '{}' without --yes", c.name)));

    TAVRO_TRY_ASSIGN(auto id, pg_database_id(s, c.name));

    // Any successful reply means the deletion was accepted; its body is not read.
    TAVRO_TRY(s.api.send_unread("DELETE", routes::service_instance(s.project, id)));
    out.line(fmt::format("✓ Destroyed {}.", c.name));
    out.success(Json{{"destroyed", true}, {"name", c.name}});
    return {};
}

}  // namespace tavro::commands
