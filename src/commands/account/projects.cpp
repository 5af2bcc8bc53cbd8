// `projects`: save the default project of this machine, or list the projects of every
// organisation the credentials can see.
#include <fmt/format.h>

#include <algorithm>
#include <variant>
#include <vector>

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

// The listing is held whole until it is printed: the organisations, every organisation's
// reply, and the one list they are gathered into count against one document budget, as
// the document of one reply does, and beyond it the listing fails as such a reply would.
Result<void> list(const Cli& cli, Output& out) {
    TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));
    std::size_t spent = 0;
    TAVRO_TRY_ASSIGN(auto orgs, api.get(routes::orgs(), spent));
    std::vector<JsonDocument> replies;
    std::size_t count = 0;
    if (orgs->is_array()) {
        for (const Json& org : *orgs) {
            // An organisation without an id (none, or the empty one, which would name the
            // collection) has no projects to ask for.
            auto id = json_string(org, "/metadata/id");
            if (!id) continue;
            auto org_id = session::ServerId::check(std::move(*id), "organisation");
            if (!org_id) continue;
            const std::size_t before = spent;
            TAVRO_TRY_ASSIGN(auto reply, api.get(routes::org_projects(*org_id), spent));
            if (!reply->is_array()) {
                spent = before;  // freed at once
                continue;
            }
            count += reply->size();
            replies.push_back(std::move(reply));
        }
    }
    // The projects are moved into one list, taken at its final size while the replies
    // still hold them.
    if (count > (kMaxJsonDocumentBytes - std::min(spent, kMaxJsonDocumentBytes)) / sizeof(Json))
        return fail(CliError::failure("bad response: " + too_large_to_hold(kMaxJsonDocumentBytes)));
    // Holds the projects moved out of the replies: freed as a document is.
    JsonDocument projects(Json::array());
    projects->get_ref<Json::array_t&>().reserve(count);
    for (JsonDocument& reply : replies) {
        for (Json& p : *reply) projects->push_back(std::move(p));
        reply = JsonDocument();
    }
    for (const Json& p : *projects) {
        auto id = json_text(p, "/metadata/id");
        if (!id) id = json_text(p, "/id");
        out.line_of({outside_text(id.value_or("?"))});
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
