// Device-pairing login: show a verification URL, poll until the sign-in is done.
#include <fmt/format.h>

#include <algorithm>

#include "commands/account/account.h"
#include "http/client.h"
#include "platform/clock.h"
#include "platform/input_limits.h"
#include "session/json_record.h"
#include "session/routes.h"

namespace tavro::commands {

namespace routes = session::routes;

namespace {

// Holds the reply that starts pairing, read by read_pair; interval and expires_in are seconds
// exactly as the server sent them and are clamped only where login_pairing uses them.
struct PairResp {
    std::string pairing_id;
    std::string secret;
    std::string verification_url;
    std::int64_t interval = 0;
    std::int64_t expires_in = 0;
};

// Holds one claim reply; status is always set once read_claim succeeds, while token, refresh and
// account stay empty when absent or null, and login_pairing finishes only when all three are set.
struct ClaimResp {
    std::string status;
    std::optional<std::string> token, refresh, account;
};

// A field of a reply record: the JSON value for it, whether it came from an array or
// an object, and a description when it is missing.
const Json* field(const Json& doc, std::size_t index, const char* key) {
    // An array reply is read by position and the key is ignored; an index past its end counts as
    // missing.
    if (doc.is_array()) return index < doc.size() ? &doc[index] : nullptr;
    auto it = doc.find(key);
    return it == doc.end() ? nullptr : &*it;
}

// Accepts a positional array of exactly `fields` values or an object; for an object, repeated keys
// from `keys` are looked for in the raw body text and rejected, and other keys are not checked
// here.
Expected<JsonDocument, std::string> read_record(const std::string& body, std::size_t fields,
                                                std::initializer_list<std::string_view> keys) {
    TAVRO_TRY_ASSIGN(auto doc, parse_json(body));
    if (doc->is_array()) {
        // For example, a pairing reply given as a four-value array fails with "expected 5 values,
        // found 4".
        if (doc->size() != fields)
            return Unexpected(fmt::format("expected {} values, found {}", fields, doc->size()));
        return doc;
    }
    // A top-level string, number or null is refused before any field is read.
    if (!doc->is_object()) return Unexpected(std::string("expected an object"));
    if (session::has_duplicate_key(body, keys)) return Unexpected(std::string("duplicate field"));
    return doc;
}

Expected<std::string, std::string> required_text(const Json& doc, std::size_t i, const char* key) {
    const Json* v = field(doc, i, key);
    if (!v) return Unexpected(fmt::format("missing field `{}`", key));
    if (!v->is_string())
        return Unexpected(fmt::format("invalid type for `{}`, expected a string", key));
    return v->get<std::string>();
}

Expected<std::int64_t, std::string> required_i64(const Json& doc, std::size_t i, const char* key) {
    const Json* v = field(doc, i, key);
    if (!v) return Unexpected(fmt::format("missing field `{}`", key));
    // fits_i64 decides both type and range, so a non-integer or an integer outside the int64 range
    // is refused before the conversion.
    if (!fits_i64(*v))
        return Unexpected(fmt::format("invalid type for `{}`, expected an integer", key));
    return v->get<std::int64_t>();
}

Expected<std::optional<std::string>, std::string> optional_text(const Json& doc, std::size_t i,
                                                                const char* key) {
    const Json* v = field(doc, i, key);
    // Absent and JSON null both give an empty optional; any other non-string, such as "token": 5,
    // fails the whole claim.
    if (!v || v->is_null()) return std::optional<std::string>();
    if (!v->is_string())
        return Unexpected(fmt::format("invalid type for `{}`, expected a string", key));
    return std::optional<std::string>(v->get<std::string>());
}

Expected<PairResp, std::string> read_pair(const std::string& body) {
    // An array reply must list its values in this key order, since positions 0 to 4 are read
    // against it.
    TAVRO_TRY_ASSIGN(
        auto doc,
        read_record(body, 5, {"pairingId", "secret", "verificationUrl", "interval", "expiresIn"}));
    PairResp p;
    TAVRO_TRY_ASSIGN(auto id, required_text(doc, 0, "pairingId"));
    TAVRO_TRY_ASSIGN(auto secret, required_text(doc, 1, "secret"));
    TAVRO_TRY_ASSIGN(auto url, required_text(doc, 2, "verificationUrl"));
    TAVRO_TRY_ASSIGN(auto interval, required_i64(doc, 3, "interval"));
    TAVRO_TRY_ASSIGN(auto expires, required_i64(doc, 4, "expiresIn"));
    return PairResp{id, secret, url, interval, expires};
}

Expected<ClaimResp, std::string> read_claim(const std::string& body) {
    // The four positions follow this key order for array replies.
    TAVRO_TRY_ASSIGN(auto doc, read_record(body, 4, {"status", "token", "refresh", "account"}));
    ClaimResp c;
    TAVRO_TRY_ASSIGN(c.status, required_text(doc, 0, "status"));
    TAVRO_TRY_ASSIGN(c.token, optional_text(doc, 1, "token"));
    TAVRO_TRY_ASSIGN(c.refresh, optional_text(doc, 2, "refresh"));
    TAVRO_TRY_ASSIGN(c.account, optional_text(doc, 3, "account"));
    return c;
}

}  // namespace

http::Request auth_json_post(const std::string& url, const Json& body) {
    http::Request req;
    req.method = "POST";
    req.url = url;
    req.headers = {{"Content-Type", "application/json"}};
    req.body = dump_compact(body);
    req.timeout_secs = 30;
    // Without this, a server that trickles its body could keep the login waiting beyond the 30 s.
    req.single_deadline = true;  // 30 s for the whole request, body included
    req.keep_broken_body = true;
    // The replies are a few short fields; anything near this size is not one.
    req.max_body_bytes = platform::kSmallReplyMaxBytes;
    return req;
}

Result<void> login_pairing(Output& out, const std::string& api_base, const OptText& email) {
    // A missing email is still sent, as a null login_hint, so the body always has that key.
    Json hint = email ? Json(*email) : Json(nullptr);
    auto start = http::send(
        auth_json_post(routes::url(api_base, routes::auth_pair()), Json{{"login_hint", hint}}));
    if (!start)
        return fail(CliError::make(Exit::Network,
                                   fmt::format("could not start remote login: {}", start.error())));
    // Only 4xx and 5xx statuses stop here; any other status goes on to the body checks.
    if (start->status >= 400 && start->status <= 599) {
        return fail(
            CliError::make(Exit::Network, fmt::format("could not start remote login: HTTP {}",
                                                      http::status_text(start->status))));
    }
    if (!start->body_error.empty()) {
        return fail(CliError::failure(fmt::format("bad pairing response: {}", start->body_error)));
    }
    auto pair = read_pair(start->body);
    if (!pair)
        return fail(CliError::failure(fmt::format("bad pairing response: {}", pair.error())));

    out.line("To sign in, open this URL in a browser on any device:");
    out.line("");
    out.line_of({"  ", outside_text(pair->verification_url)});
    out.line("");
    out.line("Waiting for you to finish signing in… (Ctrl-C to cancel)");
    // Flushed so the URL is on screen before the first sleep blocks the command.
    out.flush();

    // Server values are clamped: an interval of 0 polls every 1 s and 60 polls every 10 s;
    // expires_in 5 gives 30 s of waiting and 7200 gives 1800 s.
    const auto interval = std::chrono::seconds(std::clamp<std::int64_t>(pair->interval, 1, 10));
    const auto lifetime =
        std::chrono::seconds(std::clamp<std::int64_t>(pair->expires_in, 30, 1800));
    platform::Clock& clock = platform::clock();
    // The deadline is on the monotonic clock, so changing the wall clock cannot stretch or shorten
    // the wait.
    const auto deadline = clock.monotonic() + lifetime;
    const Json claim_body{{"pairing_id", pair->pairing_id}, {"secret", pair->secret}};
    for (;;) {
        // Sleeping first sends the first claim one interval after the URL is shown; with a 30 s
        // lifetime and a 10 s interval, claims go out at about 10, 20 and 30 s, and the check
        // after the next sleep times out.
        clock.sleep(interval);
        if (clock.monotonic() > deadline)
            return fail(CliError::auth("login timed out — run `tavro login` again"));
        auto poll =
            http::send(auth_json_post(routes::url(api_base, routes::auth_claim()), claim_body));
        // A failed send is retried on the next round rather than ending the login.
        if (!poll) continue;
        // 410 is the only status that ends the wait early; every other unsuccessful status is
        // retried until the deadline.
        if (poll->status == 410)
            return fail(CliError::auth("login expired — run `tavro login` again"));
        if (!poll->is_success()) continue;
        if (!poll->body_error.empty()) {
            return fail(CliError::failure(fmt::format("bad claim response: {}", poll->body_error)));
        }
        auto claim = read_claim(poll->body);
        if (!claim)
            return fail(CliError::failure(fmt::format("bad claim response: {}", claim.error())));
        // Any status but "ready" keeps polling, including ones this code does not know.
        if (claim->status != "ready") continue;
        if (!claim->token || !claim->refresh || !claim->account) {
            return fail(CliError::failure("server returned an incomplete login result"));
        }
        return finish_login(out, api_base, *claim->token, *claim->refresh, *claim->account);
    }
}

}  // namespace tavro::commands
