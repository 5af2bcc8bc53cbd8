// `tavro login`: the service-key short-cut, the loopback browser flow, or pairing.
#include <cstdlib>

#include <fmt/format.h>

#include "commands/account/callback.h"
#include "commands/account/login.h"
#include "commands/handlers.h"
#include "core/text.h"
#include "platform/open_browser.h"
#include "session/api.h"
#include "session/credentials.h"
#include "session/env.h"

namespace tavro {

bool is_remote_session() { return std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr; }

Status cmd_login(const Cli& cli, const OptText& email, bool no_browser, Output& out) {
    std::string base;
    if (cli.api) {
        base = *cli.api;
    } else if (auto env_base = session::env_text("TAVRO_API")) {
        base = *env_base;
    } else {
        base = kDefaultApiBase;
    }
    base = strip_trailing_slashes(base);

    if (auto key = session::env_text("TAVRO_API_TOKEN"); key && !is_blank(*key)) {
        out.line("✓ Using the TAVRO_API_TOKEN service-account key — no browser login needed.");
        out.success(Json{{"api", base}, {"mode", "service-account-key"}});
        return {};
    }
    if (no_browser || is_remote_session()) return cmd_login_pairing(out, base, email, PairingClock::real());

    auto listener = LoopbackListener::bind();
    if (!listener) return fail(std::move(listener).error());
    std::string url = fmt::format("{}/v1/auth/cli/hrd?return_to={}", base, urlencode(listener->return_address()));
    if (email) url += "&login_hint=" + urlencode(*email);

    out.line("Opening your browser to sign in…");
    out.line("If it doesn't open, visit:");
    out.line("  " + url);
    out.line("");
    platform::open_browser(url);

    auto tokens = listener->wait_for_callback();
    if (!tokens) return fail(std::move(tokens).error());
    return finish_login(out, base, tokens->token, tokens->refresh, tokens->account);
}

}  // namespace tavro
