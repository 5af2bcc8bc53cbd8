// `projects`: save the default project of this machine, or list the projects of every
// organisation the credentials can see.
#include <fmt/format.h>

#include <variant>

#include "commands/account/account.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::commands {

using session::Api;
using session::context_path;
namespace routes = session::routes;

namespace {

Result<void> use(const std::string& project, Output& out) {
    auto path = context_path();
    if (!path) return fail(CliError::failure("HOME not set"));
    // The folder also holds the credentials: folders made on the way are the user's alone.
    if (auto made = platform::make_parent_dirs(*path, 0700); !made)
        return fail(CliError::failure(std::move(made).error().text));
    // Written in place under its own name, as readers of the saved context expect.
    auto written =
        platform::write_file_in_place(*path, dump_pretty(Json{{"project", project}}), 0666);
    if (!written) return fail(CliError::failure(std::move(written).error().text));
    out.line(fmt::format("✓ Default project set to {}.", project));
    out.success(Json{{"project", project}});
    return {};
}

Result<void> list(const Cli& cli, Output& out) {
    TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));
    TAVRO_TRY_ASSIGN(auto orgs, api.get(routes::orgs()));
    // Holds the projects moved out of the replies: freed as a document is.
    JsonDocument projects(Json::array());
    if (orgs->is_array()) {
        for (const Json& org : *orgs) {
            // An organisation without an id (none, or the empty one, which would name the
            // collection) has no projects to ask for.
            auto id = json_string(org, "/metadata/id");
            if (!id) continue;
            auto org_id = session::ServerId::check(std::move(*id), "organisation");
            if (!org_id) continue;
            TAVRO_TRY_ASSIGN(auto reply, api.get(routes::org_projects(*org_id)));
            if (!reply->is_array()) continue;
            for (Json& p : *reply) projects->push_back(std::move(p));
        }
    }
    for (const Json& p : *projects) {
        auto id = json_string(p, "/metadata/id");
        if (!id) id = json_string(p, "/id");
        out.line(id.value_or("?"));
    }
    out.success(projects);
    return {};
}

}  // namespace

Result<void> run(const Cli& cli, const cmd::Projects& c, Output& out) {
    if (const auto* u = std::get_if<projects_cmd::Use>(&c.cmd)) return use(u->project, out);
    return list(cli, out);
}

}  // namespace tavro::commands
