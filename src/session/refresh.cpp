// Keeping a saved login's session token fresh.
#include <fmt/format.h>

#include <limits>

#include "core/json.h"
#include "core/text.h"
#include "http/client.h"
#include "platform/clock.h"
#include "platform/input_limits.h"
#include "session/credentials.h"
#include "session/routes.h"

namespace tavro::session {

namespace {

// A token with this many seconds or fewer left is refreshed before use, so a request does not go
// out with a token that is about to expire.
constexpr std::int64_t kRefreshMarginSecs = 120;

// a - b without overflow.
std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // On overflow the true difference lies outside the int64 range. Subtracting a positive b can
    // only go below it (min); otherwise it can only go above it (max).
    if (__builtin_sub_overflow(a, b, &r)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::min()
                     : std::numeric_limits<std::int64_t>::max();
    }
    return r;
}

}  // namespace

// Gives the seconds until the token's exp claim, negative once that time has passed, or nothing
// when the claim cannot be read.
std::optional<std::int64_t> seconds_left(const std::string& token) {
    auto exp = jwt_exp(token);
    if (!exp) return std::nullopt;
    return saturating_sub(*exp, platform::clock().unix_secs());
}

Expected<std::string, std::string> Credentials::fresh_session() {
    // A static credential is returned without any expiry check.
    if (is_static()) return session_token;
    auto left = seconds_left(session_token);
    // Example: 300 seconds left keeps the token, while 120 seconds, a past expiry or an unreadable
    // exp leads to a refresh.
    if (left && *left > kRefreshMarginSecs) return session_token;
    TAVRO_TRY(refresh());
    return session_token;
}

// Posts the refresh token, takes the reply's "token" string as the new session token, then
// persists the credentials with save().
Expected<void, std::string> Credentials::refresh() {
    http::Request req;
    req.method = "POST";
    req.url = routes::url(api_base, routes::auth_refresh());
    req.headers = {{"Content-Type", "application/json"}};
    req.body = dump_compact(Json{{"refresh_token", refresh_token}});
    req.timeout_secs = 30;
    req.max_body_bytes = platform::kSmallReplyMaxBytes;
    req.keep_broken_body = true;
    auto resp = http::send(req);
    if (!resp) return Unexpected(fmt::format("refresh request failed: {}", resp.error()));
    if (!resp->is_success()) {
        return Unexpected(fmt::format("refresh rejected ({}) — run `tavro login`",
                                      http::status_text(resp->status)));
    }
    // body_error is only checked after the status, so a rejected request is reported by its
    // status.
    if (!resp->body_error.empty())
        return Unexpected(fmt::format("bad refresh response: {}", resp->body_error));
    auto doc = parse_json(resp->body);
    if (!doc) return Unexpected(fmt::format("bad refresh response: {}", doc.error()));
    auto token = (*doc)->is_object() ? json_string(*doc, "/token") : std::nullopt;
    if (!token)
        return Unexpected(std::string("bad refresh response: missing string field \"token\""));
    // The new token replaces the old one in this object before saving, and it stays there even
    // when save fails.
    session_token = *token;
    auto saved = save();
    if (!saved)
        return Unexpected(fmt::format("could not persist refreshed token: {}", saved.error()));
    return {};
}

}  // namespace tavro::session
