// The Docker/Podman credential-helper protocol: the platform credential handed out as
// the registry password.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/account/account.h"
#include "core/exit.h"
#include "core/json.h"
#include "core/output.h"
#include "core/text.h"
#include "core/utf8.h"
#include "platform/fd.h"
#include "platform/input_limits.h"
#include "session/credentials.h"

namespace tavro::commands {

using session::Credentials;

namespace {

// All of stdin as text. A read failure, input that is not UTF-8 and input far longer
// than any registry address all give the empty text.
std::string read_all_stdin() {
    auto text = platform::read_all(platform::kStandardInput, platform::kHelperStdinMaxBytes,
                                   "standard input");
    if (!text || !valid_utf8(*text)) return std::string();
    return std::move(text).value();
}

// Writes the answer to stdout: Ok once it is written (or its reader has gone, which is
// the client's business), else Failure (1) with the reason on stderr.
int answer(std::string_view text) {
    const Output out("", false);
    out.raw_out(text);
    auto written = out.check_written();
    if (written) return exit_value(Exit::Ok);
    write_all(stderr, written.error().message + "\n");
    return exit_value(written.error().code);
}

int helper_get() {
    std::string server_url(trim(read_all_stdin()));
    auto creds = Credentials::resolve(std::nullopt);
    if (!creds) {
        write_all(stderr, std::string(session::kNotLoggedIn) + "\n");
        return exit_value(Exit::Auth);
    }
    const bool service_key = creds->is_static();
    auto token = creds->fresh_session();
    if (!token) {
        write_all(stderr, token.error() + "\n");
        return exit_value(Exit::Auth);
    }
    Json reply{{"Secret", *token},
               {"ServerURL", server_url},
               {"Username", service_key ? "_apikey" : "_token"}};
    return answer(dump_compact(reply) + "\n");
}

}  // namespace

int credential_helper(std::string_view verb) {
    if (verb == "store" || verb == "erase") return exit_value(Exit::Ok);
    if (verb == "list") return answer("{}");
    if (verb == "get") return helper_get();
    write_all(stderr, fmt::format("docker-credential-tavro: unknown verb '{}'\n", verb));
    return exit_value(Exit::Usage);
}

Result<void> run(const Cli&, const cmd::CredentialHelper& c, Output&) {
    std::fflush(stdout);
    std::exit(credential_helper(c.verb));
}

}  // namespace tavro::commands
