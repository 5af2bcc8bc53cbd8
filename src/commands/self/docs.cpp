// `docs`: a fixed, offline summary of the CLI for agents and scripts. `completions`: the
// completion script of one shell.
#include <string>
#include <string_view>

#include "cli/completions.h"
#include "cli/grammar.h"
#include "cli/help.h"
#include "commands/self/self.h"
#include "core/exit.h"
#include "core/json.h"
#include "session/routes.h"

namespace tavro::commands {

using cli::completion_script;
namespace routes = session::routes;

namespace {

// The reference names the visible top-level commands in the order of the grammar, except
// these two (the database commands and self-upgrade). A new command is named unless it is
// added here; the end-to-end test of `docs --json` pins the list, so either way adding a
// command makes someone decide.
constexpr std::string_view kNotInReference[] = {"pg", "upgrade"};

bool documented(const cli::Command& c) {
    if (c.hidden) return false;
    for (std::string_view name : kNotInReference) {
        if (name == c.name) return false;
    }
    return true;
}

Json reference() {
    Json app_toml = {
        {"app", "string"},
        {"project", "string?"},
        {"kind", "web|worker|cron"},
        {"deploy", {{"image", "string"}}},
        {"http",
         {{"port", "int"},
          {"checks", {{"path", "string"}, {"interval", "dur"}, {"timeout", "dur"}}}}},
        {"env", "map"},
        {"scale", {{"replicas", "int"}, {"size", "string"}}},
        {"network", {{"network", "string"}, {"security_groups", "[string]"}}},
        {"cron", {{"schedule", "cron"}, {"command", "[string]"}}},
    };
    Json commands = Json::array();
    for (const cli::Command& c : cli::root_command().subs) {
        if (documented(c)) commands.push_back(c.name);
    }
    Json exit_codes = Json::object();
    for (int code = 0; code <= exit_value(Exit::Network); ++code) {
        exit_codes[std::to_string(code)] = slug(static_cast<Exit>(code));
    }
    return Json{{"appToml", std::move(app_toml)},
                {"cli", "tavro"},
                {"commands", std::move(commands)},
                {"exitCodes", std::move(exit_codes)},
                {"openapi", routes::openapi()}};
}

const char* shell_title(cmd::Shell s) {
    switch (s) {
        case cmd::Shell::Bash:
            return "Bash";
        case cmd::Shell::Elvish:
            return "Elvish";
        case cmd::Shell::Fish:
            return "Fish";
        case cmd::Shell::Powershell:
            return "PowerShell";
        case cmd::Shell::Zsh:
            return "Zsh";
    }
    return "Bash";
}

}  // namespace

Result<void> run(const Cli&, const cmd::Docs& c, Output& out) {
    Json doc = reference();
    if (!out.json) {
        out.line(dump_pretty(doc));
        if (c.full) out.raw_out(cli::render_help("tavro", {&cli::root_command()}, true));
    }
    out.success(doc);
    return {};
}

Result<void> run(const Cli&, const cmd::Completions& c, Output& out) {
    out.raw_out(completion_script(c.shell));
    out.success(Json{{"shell", shell_title(c.shell)}});
    return {};
}

}  // namespace tavro::commands
