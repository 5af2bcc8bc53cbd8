#pragma once
// The authenticated client of the platform API, with the one mapping of HTTP failures
// to exit codes.
#include <optional>
#include <string>
#include <string_view>

#include "cli/global_options.h"
#include "core/exit.h"
#include "core/expected.h"
#include "core/json.h"
#include "core/url.h"  // urlencode, for the query strings callers build
#include "http/client.h"
#include "platform/input_limits.h"

namespace tavro::session {

// The exit code of an HTTP status outside 200..299: 400 and 422 usage, 401 and 403 auth,
// 404 not found, 409 and 412 conflict, any other failure.
Exit exit_for_status(long status);

// What the body of an error status says, read as members of its outermost object (invalid
// UTF-8 replaced): its "detail" is the message, else "HTTP {status and reason}", and its
// "code" the error code, when each is a string. Nothing else of the body is read into memory.
struct ErrorReply {
    std::string message;
    std::optional<std::string> code;
};
ErrorReply read_error_reply(const http::Response& resp);

struct Api {
    std::string base;   // API base URL (a trailing "/" is dropped when URLs are built)
    std::string token;  // bearer token

    // Resolves credentials (for the --api base when given) and a fresh session; Auth (3)
    // on failure.
    static Result<Api> connect(const cli::GlobalOptions& options);

    // The reply's document (null for an empty body), held so that freeing it takes no
    // memory.
    Result<JsonDocument> get(std::string_view path) const;
    // The same for a reply kept with others (a listing gathered from several replies),
    // counted against one document budget (JsonReading::spent): `spent` is what those
    // read before took of it, and grows by this one's.
    Result<JsonDocument> get(std::string_view path, std::size_t& spent) const;
    Result<JsonDocument> post(std::string_view path, const Json& body) const;
    Result<JsonDocument> patch(std::string_view path, const Json& body) const;
    // One request with the bearer token (30 s limits; its reply bound `max_reply_bytes`,
    // by default the large-reply bound of every API reply, beyond which the reply counts
    // as broken): the response whatever its status, or Network (8) when none came. A body that
    // broke off is kept with `body_error` set, except that for an error status it counts as empty.
    Result<http::Response> exchange(
        std::string_view method, std::string_view path,
        const std::optional<Json>& body = std::nullopt,
        std::size_t max_reply_bytes = platform::kLargeReplyMaxBytes) const;
    // Sends one request with the bearer token and maps the answer.
    Result<JsonDocument> send(std::string_view method, std::string_view path,
                              const std::optional<Json>& body,
                              std::size_t max_reply_bytes = platform::kLargeReplyMaxBytes) const;
    // The same for a request whose successful reply is not read: any 2xx is success
    // whatever its body holds (or however it ends). Other statuses map as for send().
    Result<void> send_unread(std::string_view method, std::string_view path,
                             const std::optional<Json>& body = std::nullopt,
                             std::size_t max_reply_bytes = platform::kLargeReplyMaxBytes) const;

    // base without trailing "/" + path (a path of session/routes.h).
    std::string url(std::string_view path) const;
};

// Whether the record's "/spec/name" is the string `name`.
bool has_name(const Json& record, std::string_view name);

// The first record of an API list (when it is an array) whose "/spec/name" is the
// string `name`; nothing otherwise. The pointer is into `list`.
const Json* find_named(const Json& list, std::string_view name);

}  // namespace tavro::session
