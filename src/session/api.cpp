// The authenticated API client and its one mapping of HTTP failures to exit codes.
#include "session/api.h"

#include <fmt/format.h>

#include "core/text.h"
#include "http/client.h"
#include "session/credentials.h"
#include "session/routes.h"

namespace tavro::session {

using cli::GlobalOptions;

// Only the listed statuses get their own code; every other status, 500 or 429 for instance, is
// Failure.
Exit exit_for_status(long status) {
    switch (status) {
        case 400:
        case 422:
            return Exit::Usage;
        case 401:
        case 403:
            return Exit::Auth;
        case 404:
            return Exit::NotFound;
        case 409:
        case 412:
            return Exit::Conflict;
        default:
            return Exit::Failure;
    }
}

ErrorReply read_error_reply(const http::Response& resp) {
    // Invalid UTF-8 is replaced as the body is read, never a reason to fail.
    auto members = json_member_strings(resp.body, {"detail", "code"}, InvalidUtf8::Replace);
    ErrorReply reply;
    reply.message = members[0] ? std::move(*members[0])
                               : fmt::format("HTTP {}", http::status_text(resp.status));
    reply.code = std::move(members[1]);
    return reply;
}

Result<Api> Api::connect(const GlobalOptions& options) {
    auto creds = Credentials::resolve(options.api);
    // A run with no credentials at all gets kNotLoggedIn; a failed refresh gets the refresh's own
    // text, both as Auth.
    if (!creds) return fail(CliError::auth(kNotLoggedIn));
    // fresh_session may refresh and save the login before handing back the token.
    auto token = creds->fresh_session();
    if (!token) return fail(CliError::auth(token.error()));
    return Api{creds->api_base, *token};
}

std::string Api::url(std::string_view path) const {
    return routes::url(base, path);
}

Result<JsonDocument> Api::get(std::string_view path) const {
    return send("GET", path, std::nullopt);
}
Result<JsonDocument> Api::post(std::string_view path, const Json& body) const {
    return send("POST", path, body);
}
Result<JsonDocument> Api::patch(std::string_view path, const Json& body) const {
    return send("PATCH", path, body);
}

namespace {

// The failure of a status outside 200..299.
CliError status_failure(const http::Response& resp) {
    return CliError::make(exit_for_status(resp.status), read_error_reply(resp).message);
}

// The document of a reply, counted against a shared budget when `spent` is given.
Result<JsonDocument> reply_document(const http::Response& resp, std::size_t* spent) {
    // The status is judged before the body error, so a 500 reply still reports its status whatever
    // became of its body.
    if (!resp.is_success()) return fail(status_failure(resp));
    // A success whose body broke off is no success.
    if (!resp.body_error.empty()) {
        return fail(
            CliError::make(Exit::Network, fmt::format("request failed: {}", resp.body_error)));
    }
    // A blank body, as in a 204 reply, yields a default document rather than a parse error.
    if (is_blank(resp.body)) return JsonDocument();
    // Invalid UTF-8 is replaced as the body is read, never a reason to fail.
    auto doc = parse_json(resp.body, {.invalid = InvalidUtf8::Replace, .spent = spent});
    if (!doc) return fail(CliError::failure(fmt::format("bad response: {}", doc.error())));
    return std::move(doc).value();
}

}  // namespace

Result<http::Response> Api::exchange(std::string_view method, std::string_view path,
                                     const std::optional<Json>& body,
                                     std::size_t max_reply_bytes) const {
    http::Request req;
    req.method = std::string(method);
    req.url = url(path);
    // Every request carries the bearer token; the JSON content type is added only when there is a
    // body, which is sent in compact form.
    req.headers = {{"Authorization", "Bearer " + token}};
    if (body) {
        req.headers.emplace_back("Content-Type", "application/json");
        req.body = dump_compact(*body);
    }
    req.timeout_secs = 30;
    req.max_body_bytes = max_reply_bytes;
    // A body that broke off is kept with body_error set instead of failing the exchange, so
    // callers can tell a status from a broken transfer.
    req.keep_broken_body = true;
    auto resp = http::send(req);
    // No response at all is Network, with the transport's text after "request failed: ".
    if (!resp)
        return fail(CliError::make(Exit::Network, fmt::format("request failed: {}", resp.error())));
    // The body of an error status only words the message: a broken one counts as empty.
    if (!resp->is_success() && !resp->body_error.empty()) resp->body.clear();
    return std::move(*resp);
}

Result<JsonDocument> Api::send(std::string_view method, std::string_view path,
                               const std::optional<Json>& body, std::size_t max_reply_bytes) const {
    TAVRO_TRY_ASSIGN(auto resp, exchange(method, path, body, max_reply_bytes));
    return reply_document(resp, nullptr);
}

Result<JsonDocument> Api::get(std::string_view path, std::size_t& spent) const {
    // This overload sends no body and uses the default reply bound.
    TAVRO_TRY_ASSIGN(auto resp, exchange("GET", path));
    return reply_document(resp, &spent);
}

Result<void> Api::send_unread(std::string_view method, std::string_view path,
                              const std::optional<Json>& body, std::size_t max_reply_bytes) const {
    TAVRO_TRY_ASSIGN(auto resp, exchange(method, path, body, max_reply_bytes));
    // The body of a success is never parsed, so a 2xx whose body broke off still counts as
    // success.
    if (!resp.is_success()) return fail(status_failure(resp));
    return {};
}

// A record without /spec/name, or with a non-string there, never matches.
bool has_name(const Json& record, std::string_view name) {
    const Json* found = json_at(record, "/spec/name");
    return found != nullptr && found->is_string() && found->get_ref<const std::string&>() == name;
}

// Only the first match is returned; the pointer stays valid while list lives on unchanged.
const Json* find_named(const Json& list, std::string_view name) {
    if (!list.is_array()) return nullptr;
    for (const Json& item : list) {
        if (has_name(item, name)) return &item;
    }
    return nullptr;
}

}  // namespace tavro::session
