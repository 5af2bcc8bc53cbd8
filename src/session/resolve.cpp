// Which project and app a command means, the app's id and path, instance sizes.
#include "session/resolve.h"

#include <fmt/format.h>

#include "core/text.h"
#include "platform/files.h"
#include "platform/input_limits.h"
#include "session/env.h"

namespace tavro {

Result<std::string> resolve_project(const Cli& cli, const AppToml* manifest) {
    std::optional<std::string> found = cli.project;
    if (!found && manifest && manifest->project) found = manifest->project;
    if (!found) found = saved_project();
    if (found && !is_blank(*found)) return *found;
    return fail(CliError::usage(
        "no project — pass --project, set it in app.toml, or `tavro projects use <p>`"));
}

Result<std::string> resolve_app(const Cli& cli, const AppToml* manifest) {
    std::optional<std::string> found = cli.app;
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
    auto text = platform::read_regular_file(*path, platform::kContextMaxBytes);
    if (!text) return std::nullopt;
    return context_project(*text);
}

std::optional<std::string> context_project(std::string_view text) {
    auto doc = parse_json(text);
    if (!doc || !doc->is_object()) return std::nullopt;
    return json_string(*doc, "/project");
}

Result<std::string> app_id_by_name(const Api& api, const std::string& project,
                                   const std::string& app) {
    auto list = api.get(fmt::format("/v1/projects/{}/apps", path_segment(project)));
    if (!list) return fail(std::move(list).error());
    if (const Json* found = find_named(*list, app)) {
        if (auto id = json_string(*found, "/metadata/id")) return *id;
    }
    return fail(CliError::not_found(fmt::format("app '{}' not found in project {}", app, project)));
}

std::string app_base(const std::string& project, const std::string& id) {
    return fmt::format("/v1/projects/{}/apps/{}", path_segment(project), path_segment(id));
}

std::pair<std::int64_t, std::int64_t> resolve_size(const std::optional<std::string>& name) {
    if (name) {
        for (const SizeRow& row : SIZE_CATALOG) {
            if (*name == row.name) return {row.cpu_millis, row.memory_mib};
        }
    }
    return {0, 0};
}

Result<AppNames> resolve_app_names(const Cli& cli) {
    AppNames names;
    if (auto manifest = load_app_toml()) names.manifest = std::move(*manifest);
    const AppToml* m = names.manifest ? &*names.manifest : nullptr;
    auto project = resolve_project(cli, m);
    if (!project) return fail(std::move(project).error());
    names.project = std::move(*project);
    auto app = resolve_app(cli, m);
    if (!app) return fail(std::move(app).error());
    names.app = std::move(*app);
    return names;
}

Result<AppTarget> resolve_app_target(const Cli& cli) {
    auto names = resolve_app_names(cli);
    if (!names) return fail(std::move(names).error());
    AppTarget t;
    t.manifest = std::move(names->manifest);
    t.project = std::move(names->project);
    t.app = std::move(names->app);
    auto api = Api::connect(cli);
    if (!api) return fail(std::move(api).error());
    t.api = std::move(*api);
    auto id = app_id_by_name(t.api, t.project, t.app);
    if (!id) return fail(std::move(id).error());
    t.app_id = std::move(*id);
    t.base = app_base(t.project, t.app_id);
    return t;
}

}  // namespace tavro
