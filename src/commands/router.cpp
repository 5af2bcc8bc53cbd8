#include "commands/router.h"

#include <cstdlib>

#include "cli/completions.h"
#include "commands/handlers.h"

namespace tavro {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

const char* shell_title(cmd::Shell s) {
    switch (s) {
        case cmd::Shell::Bash: return "Bash";
        case cmd::Shell::Elvish: return "Elvish";
        case cmd::Shell::Fish: return "Fish";
        case cmd::Shell::Powershell: return "PowerShell";
        case cmd::Shell::Zsh: return "Zsh";
    }
    return "Bash";
}

Status launch(const Cli& cli, const cmd::Launch& c, Output& out) {
    TAVRO_TRY(cmd_init(c.name, c.image, c.port, c.kind, out));
    return cmd_deploy(cli, c.image, c.detach, c.timeout, out);
}

Status completions(const cmd::Completions& c, Output& out) {
    out.raw_out(completion_script(c.shell));
    out.success(Json{{"shell", shell_title(c.shell)}});
    return {};
}

}  // namespace

Status dispatch(const Cli& cli, Output& out) {
    return std::visit(
        Overloaded{
            [&](const cmd::Login& c) { return cmd_login(cli, c.email, c.no_browser, out); },
            [&](const cmd::Logout&) { return cmd_logout(out); },
            [&](const cmd::Whoami&) { return cmd_whoami(cli, out); },
            [&](const cmd::ConfigureDocker& c) { return cmd_configure_docker(c.registry, out); },
            [&](const cmd::Init& c) { return cmd_init(c.name, c.image, c.port, c.kind, out); },
            [&](const cmd::Launch& c) { return launch(cli, c, out); },
            [&](const cmd::Deploy& c) { return cmd_deploy(cli, c.image, c.detach, c.timeout, out); },
            [&](const cmd::Status&) { return cmd_status(cli, out); },
            [&](const cmd::Logs& c) { return cmd_logs(cli, c, out); },
            [&](const cmd::Open&) { return cmd_open(cli, out); },
            [&](const cmd::Releases&) { return cmd_releases(cli, out); },
            [&](const cmd::Rollback& c) { return cmd_rollback(cli, c.to, out); },
            [&](const cmd::Destroy& c) { return cmd_destroy(cli, c.yes, out); },
            [&](const cmd::Validate&) { return cmd_validate(cli, out); },
            [&](const cmd::Diff&) { return cmd_diff(cli, out); },
            [&](const cmd::Events& c) { return cmd_events(cli, c.follow, out); },
            [&](const cmd::Doctor&) { return cmd_doctor(cli, out); },
            [&](const cmd::Docs& c) { return cmd_docs(c.full, out); },
            [&](const cmd::Sizes&) { return cmd_sizes(out); },
            [&](const cmd::Scale& c) { return cmd_scale(cli, c.replicas, c.size, out); },
            [&](const cmd::Run& c) { return cmd_run(cli, c.image, c.command, out); },
            [&](const cmd::Runs&) { return cmd_runs(cli, out); },
            [&](const cmd::Secrets& c) { return cmd_secrets(cli, c.cmd, out); },
            [&](const cmd::Domains& c) { return cmd_domains(cli, c.cmd, out); },
            [&](const cmd::Projects& c) { return cmd_projects(cli, c.cmd, out); },
            [&](const cmd::Pg& c) { return cmd_pg(cli, c.cmd, out); },
            [&](const cmd::Upgrade& c) { return cmd_upgrade(c.check, c.version, c.force, out); },
            [&](const cmd::Completions& c) { return completions(c, out); },
            [&](const cmd::Skill& c) { return cmd_skill(c.install, c.dir, out); },
            [&](const cmd::CredentialHelper& c) -> Status {
                std::fflush(stdout);
                std::exit(credential_helper(c.verb));
            },
        },
        cli.cmd);
}

}  // namespace tavro
