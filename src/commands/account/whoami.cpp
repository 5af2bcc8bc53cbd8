// `tavro whoami`: which credentials a command would use, and for how long.
#include <fmt/format.h>

#include "commands/account/account.h"
#include "session/api.h"
#include "session/credentials.h"
#include "session/routes.h"

namespace tavro::commands {

using session::Api;
using session::Credentials;
using session::seconds_left;
namespace routes = session::routes;

Result<void> run(const Cli& cli, const cmd::Whoami&, Output& out) {
    // Credentials come from cli.api alone; when none resolve, the command fails as not logged in
    // before any request is sent.
    auto creds = Credentials::resolve(cli.api);
    if (!creds) return fail(CliError::auth(session::kNotLoggedIn));
    // A static service-account key has no account or session expiry to show, so only the API base
    // is reported.
    if (creds->is_static()) {
        out.line("Account:  service-account key (TAVRO_API_TOKEN)");
        out.line(fmt::format("API:      {}", creds->api_base));
        out.success(Json{{"api", creds->api_base}, {"mode", "service-account-key"}});
        return {};
    }

    std::optional<std::string> label;
    // The label is best effort: a failed connect or a failed `me` request leaves it empty, and the
    // account alone is shown.
    if (auto api = Api::connect(cli)) {
        if (auto me = api->get(routes::me())) label = account_label(*me, creds->account);
    }
    // The label and the account are the platform's texts.
    if (label) {
        out.line_of({"Account:  ", outside_text(*label), "  (", outside_text(creds->account), ")"});
    } else {
        out.line_of({"Account:  ", outside_text(creds->account)});
    }
    out.line(fmt::format("API:      {}", creds->api_base));

    // The token as resolved, not one refreshed on the way.
    auto left = seconds_left(creds->session_token);
    // No readable expiry gives "unknown" and zero or less gives "expired"; for example, 125
    // seconds left prints "valid for 2m".
    std::string state = !left ? "unknown" : *left > 0 ? "valid" : "expired";
    if (state == "valid") {
        out.line(fmt::format("Session:  valid for {}m (auto-refreshes)", *left / 60));
    } else if (state == "expired") {
        out.line("Session:  expired (will refresh on next use)");
    } else {
        out.line("Session:  unknown");
    }
    // Unknown expiry and a missing label are reported as JSON null rather than left out.
    out.success(Json{{"account", creds->account},
                     {"api", creds->api_base},
                     {"expires_in_secs", left ? Json(*left) : Json(nullptr)},
                     {"label", label ? Json(*label) : Json(nullptr)},
                     {"mode", "session"},
                     {"session", state}});
    return {};
}

}  // namespace tavro::commands
