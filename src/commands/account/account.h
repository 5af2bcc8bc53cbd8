#pragma once
// The account commands: signing in and out (login.cpp, pairing.cpp, callback.cpp), who is
// signed in (whoami.cpp), the project context (projects.cpp), and the registry
// login that Docker and Podman get through the credential helper (credential_helper.cpp,
// configure_docker.cpp). Also the pieces of `login` shared by its two flows and
// `whoami`.
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_line.h"
#include "core/expected.h"
#include "core/json.h"
#include "core/output.h"
#include "http/client.h"

namespace tavro::commands {

Result<void> run(const Cli& cli, const cmd::Login& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Logout& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Whoami& c, Output& out);
Result<void> run(const Cli& cli, const cmd::CredentialHelper& c, Output& out);  // ends the process

// The Docker/Podman credential-helper protocol; returns the process exit code.
int credential_helper(std::string_view verb);

Result<void> run(const Cli& cli, const cmd::ConfigureDocker& c, Output& out);
Result<void> run(const Cli& cli, const cmd::Projects& c, Output& out);

// The common end of both login flows: look up the label, save the login, report.
Result<void> finish_login(Output& out, const std::string& api_base, const std::string& token,
                          const std::string& refresh, const std::string& account);

// The display label of an account from the body of routes::me(); the account id when the
// body names none.
std::string account_label(const Json& me, const std::string& account);

// A POST of a JSON body to a sign-in endpoint: 30 s for the whole request, a small
// reply at most, a body that breaks off kept with `body_error`.
http::Request auth_json_post(const std::string& url, const Json& body);

// Device pairing against `api_base` (without trailing "/"). The wait runs on the
// monotonic clock of platform::clock().
Result<void> login_pairing(Output& out, const std::string& api_base, const OptText& email);

}  // namespace tavro::commands
