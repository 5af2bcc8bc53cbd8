// `validate`: lints app.toml offline.
#include "commands/app/app.h"
#include "commands/handlers.h"
#include "session/resolve.h"

namespace tavro {

Status cmd_validate(const Cli& cli, Output& out) {
    auto manifest = load_app_toml();
    // Without a readable app.toml there is nothing to lint, so its load error is returned as is.
    if (!manifest) return fail(std::move(manifest).error());
    std::vector<std::string> problems = views::manifest_problems(*manifest);
    // The project is resolved even when problems were found, so a project error is reported before
    // the lint result.
    auto project = resolve_project(cli, &*manifest);
    if (!project) return fail(std::move(project).error());
    if (problems.empty()) {
        out.line("✓ app.toml is valid.");
        out.success(Json{{"valid", true}});
        return {};
    }
    std::string message;
    for (const std::string& p : problems) {
        out.line("✗ " + p);
        if (!message.empty()) message += "; ";
        message += p;
    }
    // Each problem has already been printed on its own line; together, joined by "; ", they become
    // one usage error with exit code 2.
    return fail(CliError::usage(message));
}

}  // namespace tavro
