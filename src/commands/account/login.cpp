// `tavro login`: the service-key short-cut, the loopback browser flow, or pairing (see
// pairing.cpp), and the common end of both flows. `tavro logout`: revoke the refresh
// token (best effort) and delete the saved login.
#include <fmt/format.h>

#include <cstdlib>

#include "commands/account/account.h"
#include "commands/account/callback.h"
#include "core/text.h"
#include "http/client.h"
#include "platform/open_browser.h"
#include "session/api.h"
#include "session/credentials.h"
#include "session/routes.h"

namespace tavro::commands {

using session::Api;
using session::api_base_for_run;
using session::Credentials;
using session::service_account_key;
namespace routes = session::routes;

namespace {

// True when SSH_CONNECTION or SSH_TTY is present (an empty value counts).
bool is_remote_session() {
    return std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
}

}  // namespace

Result<void> run(const Cli& cli, const cmd::Login& c, Output& out) {
    const std::string base = api_base_for_run(cli.api);

    if (service_account_key()) {
        out.line("✓ Using the TAVRO_API_TOKEN service-account key — no browser login needed.");
        out.success(Json{{"api", base}, {"mode", "service-account-key"}});
        return {};
    }
    // The login can be kept before the platform is asked for one: a session it issues
    // that cannot be saved would be lost.
    if (auto savable = Credentials::check_savable(); !savable) {
        return fail(
            CliError::failure(fmt::format("could not save credentials: {}", savable.error())));
    }
    if (c.no_browser || is_remote_session()) return login_pairing(out, base, c.email);

    TAVRO_TRY_ASSIGN(auto listener, LoopbackListener::bind());
    std::string url = routes::url(base, routes::auth_hrd()) +
                      "?return_to=" + urlencode(listener.return_address());
    if (c.email) url += "&login_hint=" + urlencode(*c.email);

    out.line("Opening your browser to sign in…");
    out.line("If it doesn't open, visit:");
    out.line("  " + url);
    out.line("");
    out.flush();  // the address is shown before the wait for the browser
    platform::open_browser(url);

    TAVRO_TRY_ASSIGN(auto tokens, listener.wait_for_callback());
    return finish_login(out, base, tokens.token, tokens.refresh, tokens.account);
}

std::string account_label(const Json& me, const std::string& account) {
    if (me.is_object()) {
        for (const char* key : {"displayName", "display_name", "username", "email"}) {
            auto it = me.find(key);
            if (it == me.end() || !it->is_string()) continue;
            std::string_view value = trim(it->get_ref<const std::string&>());
            if (!value.empty()) return std::string(value);
        }
    }
    return account;
}

Result<void> finish_login(Output& out, const std::string& api_base, const std::string& token,
                          const std::string& refresh, const std::string& account) {
    Api api{api_base, token};
    auto me = api.get(routes::me());
    std::string label = me ? account_label(*me, account) : account;
    auto saved = Credentials{api_base, account, token, refresh}.save();
    if (!saved)
        return fail(
            CliError::failure(fmt::format("could not save credentials: {}", saved.error())));
    out.line_of({"✓ Logged in as ", outside_text(label), "."});
    out.success(Json{{"account", account}, {"api", api_base}, {"label", label}});
    return {};
}

// The revoke is best effort; the saved login is deleted whatever its outcome.
Result<void> run(const Cli&, const cmd::Logout&, Output& out) {
    if (auto saved = Credentials::load(); saved && !saved->refresh_token.empty()) {
        // The reply is not read, and the outcome does not matter.
        (void)http::send(auth_json_post(routes::url(saved->api_base, routes::auth_logout()),
                                        Json{{"refresh_token", saved->refresh_token}}));
    }
    if (auto cleared = Credentials::clear(); !cleared) {
        return fail(
            CliError::failure(fmt::format("could not clear credentials: {}", cleared.error())));
    }
    out.line("✓ Logged out.");
    out.success(Json{{"logged_out", true}});
    return {};
}

}  // namespace tavro::commands
