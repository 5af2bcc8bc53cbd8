// Which project and app a command means, the app's id, instance sizes.
#include "session/resolve.h"

#include <fmt/format.h>

#include "core/text.h"
#include "platform/files.h"
#include "platform/input_limits.h"
#include "session/env.h"
#include "session/routes.h"

namespace tavro::session {

using cli::GlobalOptions;
using manifest::AppToml;
using manifest::load_app_toml;

Result<std::string> resolve_project(const GlobalOptions& options, const AppToml* manifest) {
    std::optional<std::string> found = options.project;
    if (!found && manifest && manifest->project) found = manifest->project;
    // The context file is read only when neither the option nor the manifest gave a value.
    if (!found) found = saved_project();
    if (found && !is_blank(*found)) return *found;
    return fail(CliError::usage(
        "no project — pass --project, set it in app.toml, or `tavro projects use <p>`"));
}

Result<std::string> resolve_app(const GlobalOptions& options, const AppToml* manifest) {
    std::optional<std::string> found = options.app;
    // Apps have no saved default, unlike projects.
    if (!found && manifest) found = manifest->app;
    if (found && !is_blank(*found)) return *found;
    return fail(
        CliError::usage("no app — pass -a/--app or run inside a directory with an app.toml"));
}

std::optional<std::string> context_path() {
    return session::config_file("context.json");
}

std::optional<std::string> saved_project() {
    auto path = context_path();
    if (!path) return std::nullopt;
    // read_file gets kContextMaxBytes as its limit, and any failure it reports becomes nothing.
    auto text = platform::read_file(*path, platform::kContextMaxBytes);
    if (!text) return std::nullopt;
    return context_project(*text);
}

std::optional<std::string> context_project(std::string_view text) {
    auto doc = parse_json(text);
    // Only an object can carry the project, which json_string then looks up at "/project".
    if (!doc || !(*doc)->is_object()) return std::nullopt;
    return json_string(*doc, "/project");
}

Result<std::optional<JsonDocument>> find_app(const Api& api, const std::string& project,
                                             const std::string& app) {
    TAVRO_TRY_ASSIGN(auto list, api.get(routes::apps(project)));
    if (list->is_array()) {
        // The matching record is moved out of the local list instead of copied, and the list is
        // dropped on return.
        for (Json& record : *list) {
            if (has_name(record, app)) return std::optional(JsonDocument(std::move(record)));
        }
    }
    return std::optional<JsonDocument>();
}

Result<ServerId> app_id_by_name(const Api& api, const std::string& project,
                                const std::string& app) {
    TAVRO_TRY_ASSIGN(auto found, find_app(api, project, app));
    // A record without a string "/metadata/id" falls through to the not-found error below.
    if (found) {
        if (auto id = json_string(*found, "/metadata/id")) return ServerId::check(*id, "app");
    }
    return fail(CliError::not_found(fmt::format("app '{}' not found in project {}", app, project)));
}

Result<AppNames> resolve_app_names(const GlobalOptions& options) {
    AppNames names;
    // m is used only before names is returned, so its pointer into names.manifest stays valid
    // while it is used.
    if (auto manifest = load_app_toml()) names.manifest = std::move(*manifest);
    const AppToml* m = names.manifest ? &*names.manifest : nullptr;
    TAVRO_TRY_ASSIGN(names.project, resolve_project(options, m));
    TAVRO_TRY_ASSIGN(names.app, resolve_app(options, m));
    return names;
}

Result<AppTarget> resolve_app_target(const GlobalOptions& options) {
    // Names are resolved before Api::connect is called, so a usage error comes out before any
    // connection is attempted.
    TAVRO_TRY_ASSIGN(auto names, resolve_app_names(options));
    TAVRO_TRY_ASSIGN(auto api, Api::connect(options));
    TAVRO_TRY_ASSIGN(auto id, app_id_by_name(api, names.project, names.app));
    // Built from the checked id, so base always names one app and never the whole collection.
    std::string base = routes::app(names.project, id);
    return AppTarget{std::move(names.manifest),
                     std::move(names.project),
                     std::move(names.app),
                     std::move(api),
                     std::move(id),
                     std::move(base)};
}

}  // namespace tavro::session
