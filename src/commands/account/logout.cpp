// `tavro logout`: revoke the refresh token (best effort) and delete the saved login.
#include <fmt/format.h>

#include "commands/handlers.h"
#include "core/text.h"
#include "http/client.h"
#include "session/credentials.h"
#include "session/env.h"

namespace tavro {

Status cmd_logout(Output& out) {
    if (auto saved = Credentials::load(); saved && !saved->refresh_token.empty()) {
        http::Request req;
        req.method = "POST";
        req.url = strip_trailing_slashes(saved->api_base) + "/v1/auth/cli/logout";
        req.headers = {{"Content-Type", "application/json"}};
        req.body = dump_compact(Json{{"refresh_token", saved->refresh_token}});
        req.timeout_secs = 30;
        req.single_deadline = true;  // 30 s for the whole request, body included
        req.max_body_bytes = 1 << 20;  // the reply is not read; a long one is not kept
        (void)http::send(req);  // the outcome does not matter
    }
    if (auto cleared = Credentials::clear(); !cleared) {
        return fail(CliError::failure(fmt::format("could not clear credentials: {}", cleared.error())));
    }
    out.line("✓ Logged out.");
    out.success(Json{{"logged_out", true}});
    return {};
}

}  // namespace tavro
