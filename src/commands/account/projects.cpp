// `projects`: save the default project of this machine, or list the projects of every
// organisation the credentials can see.
#include <fmt/format.h>

#include <algorithm>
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

// The listing is held whole until it is printed: the organisations, every organisation's
// reply, and the one list they are gathered into count against one document budget, as
// the document of one reply does, and beyond it the listing fails as such a reply would.
// The list grows as the replies come (each reply is freed once its projects are moved
// over), at least doubling as an array being read does. It is not taken at its final size
// once every reply is read: a block of that size comes from the heap, and freeing it after
// the projects makes the C library's allocator merge every small block they freed, a walk
// over the whole listing that cost more than reading it.
Result<void> list(const Cli& cli, Output& out) {
    TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));
    std::size_t spent = 0;
    TAVRO_TRY_ASSIGN(auto orgs, api.get(routes::orgs(), spent));
    // Holds the projects moved out of the replies: freed as a document is.
    JsonDocument projects(Json::array());
    auto& gathered = projects->get_ref<Json::array_t&>();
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
            auto& items = reply->get_ref<Json::array_t&>();
            if (gathered.empty()) {
                gathered.swap(items);  // the first list is taken as it is
                continue;
            }
            const std::size_t need = gathered.size() + items.size();
            if (need > gathered.capacity()) {
                // The new block is counted before it is taken (the old one is held until
                // the projects have moved over), the old one let go after.
                const std::size_t room =
                    (kMaxJsonDocumentBytes - std::min(spent, kMaxJsonDocumentBytes)) / sizeof(Json);
                if (need > room)
                    return fail(CliError::failure("bad response: " +
                                                  too_large_to_hold(kMaxJsonDocumentBytes)));
                const std::size_t grown = std::min(std::max(need, 2 * gathered.capacity()), room);
                spent += grown * sizeof(Json);
                spent -= gathered.capacity() * sizeof(Json);
                gathered.reserve(grown);
            }
            for (Json& p : items) gathered.push_back(std::move(p));
        }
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
