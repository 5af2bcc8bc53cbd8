#pragma once
// The one HTTP layer of the program. Every request gets a handle of its own; libcurl
// itself is loaded on the first request, so commands that never touch the network do
// not pay for loading it.
//
// Trust: the system CA bundle, or the file named by CURL_CA_BUNDLE, else SSL_CERT_FILE.
// Proxies come from the standard variables (libcurl reads them). No User-Agent is sent.
// Redirects are followed; an Authorization header is never carried to another host.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/expected.h"

namespace tavro::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The body bound of a request that names none: a reply of a few fields.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{1} << 20;

struct Request {
    std::string method = "GET";  // GET, HEAD, POST, PUT, PATCH, DELETE
    std::string url;
    Headers headers;
    // Sent as given when present (POST, PUT, PATCH). The request owns it, so it lives
    // for the whole transfer.
    std::optional<std::string> body;
    // Instead of `body`: bytes that the caller keeps alive until send() returns, for an
    // upload too large to copy.
    std::optional<std::string_view> body_view;
    // Seconds to send the request and obtain the final response (measured from the
    // start, whatever informational replies or redirects come first); then the same
    // again to read that response's body.
    long timeout_secs = 30;
    // When set, `timeout_secs` bounds the whole request, body included, instead.
    bool single_deadline = false;
    // A body longer than this is not read on: the transfer ends with "response body too
    // large (more than N bytes)" as a body that broke off. A request names the bound of
    // the reply it reads (platform/input_limits.h).
    std::size_t max_body_bytes = kDefaultMaxBodyBytes;
    bool follow_redirects = true;
    // When set, a transfer that breaks off after the response headers yields the
    // response (status, headers, the part of the body that came) with `body_error`
    // set, so the caller can tell a broken body from a request that got no answer.
    bool keep_broken_body = false;
};

struct Response {
    long status = 0;
    Headers headers;  // of the final response, names as received
    std::string body;
    // The client's description of a body that could not be read whole; empty when it
    // was (only ever set for a request with `keep_broken_body`).
    std::string body_error;

    // The first header of that name (case-insensitive), or nothing.
    std::optional<std::string> header(std::string_view name) const;
    bool is_success() const { return status >= 200 && status <= 299; }
};

// Performs the request. Fails with the client's description of the failure when the
// request cannot be sent, no response arrives in time, or the transfer breaks off
// after the status line (a broken body is never reported as an empty one). Running
// out of memory while receiving is such a failure too ("out of memory").
Expected<Response, std::string> send(const Request& request);

// For tests only: multiplies every time limit by `factor`, kept within (0, 1], so a
// test can watch a 30-second limit act in 3 seconds. It can only shorten limits.
void scale_time_limits_for_tests(double factor);

// The standard reason phrase of a status code, or "<unknown status code>".
const char* reason_phrase(long status);
// "404 Not Found": the code, a blank and its reason phrase.
std::string status_text(long status);

}  // namespace tavro::http
