#pragma once
// Which project and app a command means, the app id on the platform, and instance sizes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/cli.h"
#include "core/expected.h"
#include "manifest/app_toml.h"
#include "session/api.h"

namespace tavro {

struct SizeRow {
    const char* name;
    std::int64_t cpu_millis;
    std::int64_t memory_mib;
};
inline constexpr SizeRow SIZE_CATALOG[] = {
    {"nano-1", 100, 128},     {"small-1", 250, 256},    {"small-2", 500, 512},
    {"medium-1", 1000, 1024}, {"medium-2", 2000, 2048}, {"large-1", 4000, 4096},
};

Result<std::string> resolve_project(const Cli& cli, const AppToml* manifest);
Result<std::string> resolve_app(const Cli& cli, const AppToml* manifest);
std::optional<std::string> context_path();
std::optional<std::string> saved_project();
// The project saved in the context file's content, or nothing.
std::optional<std::string> context_project(std::string_view text);
Result<std::string> app_id_by_name(const Api& api, const std::string& project,
                                   const std::string& app);
std::string app_base(const std::string& project, const std::string& id);
std::pair<std::int64_t, std::int64_t> resolve_size(const std::optional<std::string>& name);

// The names an app command works on: the manifest of ./app.toml (failures ignored),
// then the project and the app, the project's error first. Nothing is sent.
struct AppNames {
    std::optional<AppToml> manifest;
    std::string project;
    std::string app;
};
Result<AppNames> resolve_app_names(const Cli& cli);

// The shared start of the app commands: the names, then connect, app id, app base.
struct AppTarget {
    std::optional<AppToml> manifest;
    std::string project;
    std::string app;
    Api api;
    std::string app_id;
    std::string base;  // app_base(project, app_id)
};
Result<AppTarget> resolve_app_target(const Cli& cli);

}  // namespace tavro
