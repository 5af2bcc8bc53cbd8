#pragma once
// Which project and app a command means, and the app id on the platform.
#include <optional>
#include <string>
#include <string_view>

#include "cli/global_options.h"
#include "core/expected.h"
#include "manifest/app_toml.h"
#include "session/api.h"
#include "session/routes.h"

namespace tavro::session {

// The project a command acts on, from the first of these sources that has one:
//   1. the --project option;
//   2. the manifest's `project`, when a manifest is given and has one;
//   3. the saved default project (`saved_project`, set by `tavro projects use`).
// The value is returned as it is, untrimmed. A value that is empty or only blanks does not
// fall through to the next source: like no value at all, it is Usage (2)
// "no project — pass --project, set it in app.toml, or `tavro projects use <p>`".
Result<std::string> resolve_project(const cli::GlobalOptions& options,
                                    const manifest::AppToml* manifest);
// The app: the -a/--app option, else the manifest's `app` when a manifest is given;
// untrimmed. None, or a blank one (which does not fall through either), is Usage (2).
Result<std::string> resolve_app(const cli::GlobalOptions& options,
                                const manifest::AppToml* manifest);
// $HOME/.config/tavro/context.json; nothing without a usable HOME.
std::optional<std::string> context_path();
// The saved default project: the context file's "project" string. Any failure on the way
// (no file, unreadable, not JSON, no such string) gives nothing, silently.
std::optional<std::string> saved_project();
// The project saved in the context file's content, or nothing.
std::optional<std::string> context_project(std::string_view text);

// The project's app named `app`: the first record of the project's app list whose
// "/spec/name" is that name, taken out of the list; nothing when there is none (or the
// reply is not a list). A failed request is returned unchanged.
Result<std::optional<JsonDocument>> find_app(const Api& api, const std::string& project,
                                             const std::string& app);
// The id of the app named `app`: NotFound (4) "app '{}' not found in project {}" when
// find_app finds none or the app has no text id, Failure (1) when that id is empty.
Result<ServerId> app_id_by_name(const Api& api, const std::string& project, const std::string& app);

// The names an app command works on: the manifest of ./app.toml (failures ignored),
// then the project and the app, the project's error first. Nothing is sent.
struct AppNames {
    std::optional<manifest::AppToml> manifest;
    std::string project;
    std::string app;
};
Result<AppNames> resolve_app_names(const cli::GlobalOptions& options);

// The shared start of the app commands: the names, then connect, app id, app path.
struct AppTarget {
    std::optional<manifest::AppToml> manifest;
    std::string project;
    std::string app;
    Api api;
    ServerId app_id;
    std::string base;  // routes::app(project, app_id)
};
Result<AppTarget> resolve_app_target(const cli::GlobalOptions& options);

}  // namespace tavro::session
