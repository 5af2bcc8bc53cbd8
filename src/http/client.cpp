#include "http/client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/text.h"
#include "platform/library.h"

namespace tavro::http {

namespace {

// libcurl's entry points, resolved once from the shared library.
struct Curl {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

platform::Library<Curl> g_curl("libcurl.so.4", [](platform::Symbols& s, Curl& c) {
    s("curl_global_init", c.global_init);
    s("curl_easy_init", c.easy_init);
    s("curl_easy_setopt", c.easy_setopt);
    s("curl_easy_perform", c.easy_perform);
    s("curl_easy_getinfo", c.easy_getinfo);
    s("curl_easy_cleanup", c.easy_cleanup);
    s("curl_easy_strerror", c.easy_strerror);
    s("curl_slist_append", c.slist_append);
    s("curl_slist_free_all", c.slist_free_all);
});

// libcurl, loaded and set up once for the process; why it cannot be used otherwise.
Expected<const Curl*, std::string> load_curl() {
    static const std::string setup_error = [] {
        auto c = g_curl.get();
        if (!c || (*c)->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) return std::string();
        return std::string("cannot initialise libcurl");
    }();
    TAVRO_TRY_ASSIGN(const Curl* c, g_curl.get());
    if (!setup_error.empty()) return Unexpected(setup_error);
    return c;
}

// libcurl's functions, once send() has loaded them.
const Curl& curl() {
    return **g_curl.get();
}

// Owners of a transfer handle and of a header list: freed on every way out of `send`.
struct EasyCleanup {
    void operator()(CURL* h) const noexcept { curl().easy_cleanup(h); }
};
struct SlistFree {
    void operator()(curl_slist* list) const noexcept { curl().slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

// Appends `line` to `list`; false when libcurl cannot (the list stays as it was).
bool append(HeaderList& list, const char* line) {
    curl_slist* grown = curl().slist_append(list.get(), line);
    if (!grown) return false;
    (void)list.release();  // `grown` is the same list, or a new one when it was empty
    list.reset(grown);
    return true;
}

using Clock = std::chrono::steady_clock;

std::atomic<double> g_time_scale{1.0};

// A limit of `secs` seconds, shortened by the tests' scale; never below 1 ms.
std::chrono::milliseconds time_limit(long secs) {
    const double ms = static_cast<double>(secs) * 1000.0 * g_time_scale.load();
    if (!(ms >= 1.0)) return std::chrono::milliseconds(1);
    if (ms >= 1e15) return std::chrono::milliseconds(static_cast<std::int64_t>(1e15));
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

constexpr const char* kOutOfMemory = "out of memory";
constexpr const char* kCallbackFailed = "unexpected failure while receiving the response";
constexpr const char* kHeaderTooLarge = "response header too large";
// libcurl's text when a trailer line is longer than it keeps.
constexpr std::string_view kTrailerTooLong = "Out of memory in chunked-encoding";

// What the header lines of one reply may add up to, its status line and the trailers
// after a chunked body included: far beyond any real reply, and a bound for a server
// that never ends them (libcurl bounds each line, not their number, nor trailers).
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

// What the callbacks know about one transfer. Two phases: from the start until the
// end of the final response's headers, then the body. Informational (1xx) header
// blocks and the headers of a redirect that is followed belong to the first phase;
// the body phase starts once and is never restarted.
struct Transfer {
    Response response;
    bool follow_redirects = true;
    bool single_deadline = false;
    bool head_request = false;  // no body follows the headers
    std::size_t max_body_bytes = 0;
    std::chrono::milliseconds limit{0};
    Clock::time_point phase_start;
    bool headers_done = false;  // the final response's headers are complete
    bool body_started = false;
    bool timed_out = false;
    // The header block being read: its status and whether it names a Location.
    long block_status = 0;
    bool block_has_location = false;
    // The bytes of the header lines of the reply being read, trailers included.
    std::size_t header_bytes = 0;
    // Why a callback ended the transfer; `fatal` is set without allocating.
    const char* fatal = nullptr;
    std::string callback_error;
};

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The code of a status line ("HTTP/1.1 100 Continue", "HTTP/2 200"), or 0.
long status_of(std::string_view line) {
    auto space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    line = line.substr(space + 1);
    if (line.size() < 3) return 0;
    long code = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

// Runs a callback's work; an exception must never cross libcurl's C frames, so it
// ends the transfer instead (the caller returns `abort_value`).
template <class Work, class Result>
Result guarded(Transfer* t, Work&& work, Result abort_value) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        t->fatal = kOutOfMemory;
    } catch (...) {
        t->fatal = kCallbackFailed;
    }
    return abort_value;
}

// The length the final response announces (Content-Length), or nothing when it names
// none or not a plain number; a length far beyond any bound counts as SIZE_MAX.
std::optional<std::size_t> announced_length(const Transfer* t) {
    std::string_view digits;
    for (const auto& [k, v] : t->response.headers) {
        if (equals_ci(k, "Content-Length")) digits = v;
    }
    if (digits.empty()) return std::nullopt;
    std::size_t length = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return std::nullopt;
        if (length <= SIZE_MAX / 100)
            length = length * 10 + static_cast<std::size_t>(ch - '0');
        else
            length = SIZE_MAX;
    }
    return length;
}

std::string body_too_large(std::size_t max_body_bytes) {
    return "response body too large (more than " + std::to_string(max_body_bytes) + " bytes)";
}

// At the blank line that ends a header block. The final response's headers start the body
// phase; a body they announce beyond the bound is refused there, before any of it is read
// (false: end the transfer).
bool end_of_header_block(Transfer* t) {
    const long code = t->block_status;
    const bool interim = code >= 100 && code <= 199;
    const bool followed =
        t->follow_redirects && code >= 300 && code <= 399 && t->block_has_location;
    if (interim || followed || t->headers_done) return true;
    t->headers_done = true;
    if (!t->single_deadline) t->phase_start = Clock::now();
    const bool has_body = !t->head_request && code != 204 && code != 304;
    if (auto length = announced_length(t); has_body && length && *length > t->max_body_bytes) {
        t->callback_error = body_too_large(t->max_body_bytes);
        return false;
    }
    return true;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    return guarded(
        t,
        [&]() -> size_t {
            std::string_view line(data, size * n);
            const bool status_line = !t->headers_done && line.starts_with("HTTP/");
            if (status_line) t->header_bytes = 0;
            t->header_bytes += line.size();
            if (t->header_bytes > kMaxHeaderBytes) {
                t->fatal = kHeaderTooLarge;
                return 0;  // abort the transfer
            }
            if (t->headers_done) return size * n;  // a trailer line: counted, not kept
            if (status_line) {
                // A new response (an informational one, a redirect, the final one).
                t->response.headers.clear();
                t->block_status = status_of(line);
                t->block_has_location = false;
            } else if (line == "\r\n" || line == "\n") {
                if (!end_of_header_block(t)) return 0;  // abort the transfer
            } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
                std::string_view name = trim_ows(line.substr(0, colon));
                if (equals_ci(name, "Location")) t->block_has_location = true;
                t->response.headers.emplace_back(std::string(name),
                                                 std::string(trim_ows(line.substr(colon + 1))));
            }
            return size * n;
        },
        size_t{0});
}

// Makes room for the whole body at its first bytes when the final response announces
// its length, so a large body is not copied over and over as it grows. Only a hint: room
// that cannot be had leaves the body to grow.
void reserve_announced_length(Transfer* t) {
    auto length = announced_length(t);
    if (!length || *length > t->max_body_bytes) return;
    try {
        t->response.body.reserve(*length);
    } catch (const std::bad_alloc&) {
    }
}

// Appends to the body (the caller has checked that the bytes fit within the bound). The
// body grows by doubling through the halves of the bound, the bound, a half of it, a
// quarter..., so that it never grows past the bound and its last growth holds no more
// than one and a half times the bound, the old block and the new. A new block of the
// exact size is made here: the string's own growth would round a request between its
// size and twice it up to twice.
void append_body(Transfer* t, const char* data, std::size_t len) {
    std::string& body = t->response.body;
    if (len > body.capacity() - body.size()) {
        const std::size_t wanted = std::max(body.size() + len, 2 * body.capacity());
        std::size_t size = t->max_body_bytes;
        while (size / 2 >= wanted) size /= 2;
        std::string grown;
        grown.reserve(size);
        grown.append(body);
        body.swap(grown);
    }
    body.append(data, len);
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    return guarded(
        t,
        [&]() -> size_t {
            const std::size_t len = size * n;
            if (!t->body_started) {
                t->body_started = true;
                reserve_announced_length(t);
            }
            if (len > t->max_body_bytes - t->response.body.size()) {
                t->callback_error = body_too_large(t->max_body_bytes);
                return 0;  // abort the transfer
            }
            append_body(t, data, len);
            return len;
        },
        size_t{0});
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    auto* t = static_cast<Transfer*>(user);
    if (Clock::now() - t->phase_start > t->limit) {
        t->timed_out = true;
        return 1;  // abort the transfer
    }
    return 0;
}

const char* ca_bundle_override() {
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return nullptr;
}

// The transfer's settings: the URL and its protocols, redirects, trust, the time limits
// and the callbacks that fill `t` (whose own settings come from the request too).
// `errbuf` receives libcurl's text of a failure.
void set_options(CURL* h, const Request& request, Transfer& t, char* errbuf) {
    t.follow_redirects = request.follow_redirects;
    t.head_request = request.method == "HEAD";
    t.single_deadline = request.single_deadline;
    t.max_body_bytes = request.max_body_bytes;
    t.limit = time_limit(request.timeout_secs);
    const Curl& c = curl();
    c.easy_setopt(h, CURLOPT_URL, request.url.c_str());
    c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    c.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    c.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    c.easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
    c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.limit.count()));
    // The phases are watched by the progress callback, which libcurl calls at least
    // once a second; this outer bound of the whole transfer only backs it up.
    const auto total = (request.single_deadline ? t.limit : 2 * t.limit) + std::chrono::seconds(5);
    c.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
    // A proxy's CONNECT reply is not the response: keep it away from the header callback.
    c.easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    c.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    c.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* ca = ca_bundle_override()) c.easy_setopt(h, CURLOPT_CAINFO, ca);
    c.easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    c.easy_setopt(h, CURLOPT_HEADERDATA, &t);
    c.easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    c.easy_setopt(h, CURLOPT_WRITEDATA, &t);
    c.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    c.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    c.easy_setopt(h, CURLOPT_XFERINFODATA, &t);
}

// The bytes to send: the request's own body, else the borrowed one, else none.
std::optional<std::string_view> payload_of(const Request& request) {
    return request.body ? std::optional<std::string_view>(*request.body) : request.body_view;
}

// The method, and the body when there is one (an empty one for POST, PUT and PATCH
// without). A request that sends something asks for no 100-continue wait. False when the
// header list cannot grow.
bool set_method_and_body(CURL* h, const Request& request, std::optional<std::string_view> payload,
                         HeaderList& headers) {
    const Curl& c = curl();
    if (request.method == "HEAD") {
        c.easy_setopt(h, CURLOPT_NOBODY, 1L);
        return true;
    }
    if (request.method == "GET" && !payload) return true;
    if (request.method == "POST") {
        c.easy_setopt(h, CURLOPT_POST, 1L);
    } else {
        c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (payload) {
        c.easy_setopt(h, CURLOPT_POSTFIELDS, payload->data());
        c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload->size()));
    } else if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        c.easy_setopt(h, CURLOPT_POSTFIELDS, "");
        c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    }
    return append(headers, "Expect:");
}

// The caller's headers after those of the method, and no content type but the caller's
// (libcurl adds one of its own to POST bodies). False when the list cannot grow.
bool set_headers(CURL* h, const Request& request, bool has_payload, HeaderList& headers) {
    for (const auto& [k, v] : request.headers) {
        std::string line = k + ": " + v;
        if (v.empty()) line = k + ";";  // libcurl's form for a header with an empty value
        if (!append(headers, line.c_str())) return false;
    }
    bool has_type = false;
    for (const auto& [k, v] : request.headers) has_type = has_type || equals_ci(k, "Content-Type");
    if (!has_type && (has_payload || request.method == "POST") && !append(headers, "Content-Type:"))
        return false;
    if (headers) curl().easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    return true;
}

// The text of a failed transfer: why a callback ended it, else libcurl's reason.
std::string failure_text(const Transfer& t, CURLcode rc, const char* errbuf) {
    if (t.fatal) return t.fatal;
    if (!t.callback_error.empty()) return t.callback_error;
    if (rc == CURLE_OUT_OF_MEMORY && !t.headers_done) {
        // libcurl ends a response header line longer than it keeps (about 100 KiB, the
        // status line included) with its out-of-memory code. While the headers are read
        // that is by far the likely cause: the reply's doing, not a lack of memory of
        // this process.
        return kHeaderTooLarge;
    }
    if (t.headers_done && errbuf == kTrailerTooLong) {
        // The same for a trailer line after a chunked body.
        return kHeaderTooLarge;
    }
    if (t.timed_out) return "operation timed out";
    if (errbuf[0]) return errbuf;
    return curl().easy_strerror(rc);
}

// What the caller gets of a finished transfer whose final status is `status`: the
// response, or `err` when it failed (`rc`). A request that keeps a broken body gets the
// response with `err` as its body error, provided a final response had arrived.
Expected<Response, std::string> outcome(const Request& request, Transfer& t, long status,
                                        CURLcode rc, std::string err) {
    t.response.status = status;
    if (t.fatal || !t.callback_error.empty()) {
        // What came of a body that was not read on is of no use; let it go at once.
        std::string().swap(t.response.body);
    }
    if (rc != CURLE_OK) {
        // Only a final response counts: a redirect that could not be followed is a
        // request without an answer.
        const bool redirect = request.follow_redirects && status >= 300 && status <= 399;
        if (!request.keep_broken_body || !t.headers_done || status == 0 || redirect)
            return Unexpected(err);
        t.response.body_error = err;
    }
    return std::move(t.response);
}

}  // namespace

std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (equals_ci(k, name)) return v;
    }
    return std::nullopt;
}

Expected<Response, std::string> send(const Request& request) {
    TAVRO_TRY(load_curl());
    const Curl& c = curl();
    EasyHandle handle(c.easy_init());
    if (!handle) return Unexpected(std::string("cannot create an HTTP client"));
    CURL* h = handle.get();

    Transfer t;
    char errbuf[CURL_ERROR_SIZE] = {0};
    set_options(h, request, t, errbuf);
    const std::optional<std::string_view> payload = payload_of(request);
    HeaderList headers;
    if (!set_method_and_body(h, request, payload, headers) ||
        !set_headers(h, request, payload.has_value(), headers))
        return Unexpected(std::string(kOutOfMemory));

    t.phase_start = Clock::now();
    const CURLcode rc = c.easy_perform(h);
    long status = 0;
    c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    std::string err = rc == CURLE_OK ? std::string() : failure_text(t, rc, errbuf);
    handle.reset();
    headers.reset();
    return outcome(request, t, status, rc, std::move(err));
}

void scale_time_limits_for_tests(double factor) {
    if (!(factor > 0.0) || factor > 1.0) factor = 1.0;
    g_time_scale.store(factor);
}

}  // namespace tavro::http
