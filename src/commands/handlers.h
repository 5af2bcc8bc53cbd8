#pragma once
// Command handlers: each takes the fields of its command (and the Cli when it resolves
// credentials, project or app) with the Output last, and returns success or a CliError.
// Handlers never print their own error.
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "core/expected.h"
#include "core/output.h"

namespace tavro {

Status cmd_login(const Cli& cli, const OptText& email, bool no_browser, Output& out);
Status cmd_logout(Output& out);
Status cmd_whoami(const Cli& cli, Output& out);
Status cmd_configure_docker(const std::string& registry, Output& out);
Status cmd_init(const OptText& name, const OptText& image, const OptI64& port, const std::string& kind,
                Output& out);
Status cmd_deploy(const Cli& cli, const OptText& image, bool detach, const std::string& timeout, Output& out);
Status cmd_status(const Cli& cli, Output& out);
Status cmd_logs(const Cli& cli, const cmd::Logs& logs, Output& out);
Status cmd_open(const Cli& cli, Output& out);
Status cmd_releases(const Cli& cli, Output& out);
Status cmd_rollback(const Cli& cli, const OptI64& to, Output& out);
Status cmd_destroy(const Cli& cli, bool yes, Output& out);
Status cmd_validate(const Cli& cli, Output& out);
Status cmd_diff(const Cli& cli, Output& out);
Status cmd_events(const Cli& cli, bool follow, Output& out);
Status cmd_doctor(const Cli& cli, Output& out);
Status cmd_docs(bool full, Output& out);
Status cmd_sizes(Output& out);
Status cmd_scale(const Cli& cli, const OptI64& replicas, const OptText& size, Output& out);
Status cmd_run(const Cli& cli, const OptText& image, const Texts& command, Output& out);
Status cmd_runs(const Cli& cli, Output& out);
Status cmd_secrets(const Cli& cli, const SecretsCmd& sub, Output& out);
Status cmd_domains(const Cli& cli, const DomainsCmd& sub, Output& out);
Status cmd_projects(const Cli& cli, const ProjectsCmd& sub, Output& out);
Status cmd_pg(const Cli& cli, const PgCmd& sub, Output& out);
Status cmd_upgrade(bool check, const OptText& version, bool force, Output& out);
Status cmd_skill(bool install, const OptText& dir, Output& out);

// The Docker/Podman credential-helper protocol; returns the process exit code.
int credential_helper(std::string_view verb);

}  // namespace tavro
