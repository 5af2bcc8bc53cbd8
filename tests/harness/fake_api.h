#pragma once
// A scripted fake of an HTTP peer (the platform API, a release site, a registry): routes
// answer by method and path, and every request is recorded. See harness.h for an example.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "harness/tls.h"

namespace tavro::test {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One scripted answer.
struct Reply {
    int status = 200;
    Headers headers;                     // sent as given; Content-Type only when listed here
    std::string body;                    // raw bytes
    std::chrono::milliseconds delay{0};  // wait before answering

    // Body with Content-Type application/json (`body` is sent as given, valid or not).
    static Reply json(int status, std::string body);
    static Reply json(int status, const char* body) { return json(status, std::string(body)); }
    static Reply json(int status, const Json& body);                       // compact form
    static Reply text(int status, std::string body);                       // text/plain
    static Reply content(int status, std::string type, std::string body);  // any Content-Type
    static Reply empty(int status);                                        // no body
    Reply& with_header(std::string name, std::string value);
    Reply& after(std::chrono::milliseconds wait);
};

// One request as the fake received it.
struct Recorded {
    std::string method;
    std::string target;  // raw, with the query, undecoded
    std::string path;    // target up to "?"
    std::string query;   // after "?" ("" when none)
    Headers headers;     // names as received
    Headers params;      // the query's parameters, decoded, in order
    std::string body;
    std::chrono::steady_clock::time_point at;

    // The first header of that name (ASCII case-insensitive), or nothing.
    std::optional<std::string> header(const std::string& name) const;
    // The first query parameter of that name, or nothing.
    std::optional<std::string> param(const std::string& name) const;
    // The body parsed as JSON, or JSON "discarded" when it is not JSON.
    Json json() const;
};

using Handler = std::function<Reply(const Recorded&)>;

class FakeApi {
  public:
    FakeApi();                              // plain HTTP; serving when the constructor returns
    explicit FakeApi(const TlsFiles& tls);  // HTTPS with this certificate
    ~FakeApi();
    FakeApi(const FakeApi&) = delete;
    FakeApi& operator=(const FakeApi&) = delete;

    int port() const;
    std::string host() const;  // "127.0.0.1:PORT"
    std::string base() const;  // "http://127.0.0.1:PORT" (https:// over TLS)

    // Exact path.
    void on(const std::string& method, const std::string& path, Reply reply);
    void on(const std::string& method, const std::string& path, std::vector<Reply> replies);
    void on(const std::string& method, const std::string& path, Handler handler);
    // Any path starting with `prefix`.
    void on_prefix(const std::string& method, const std::string& prefix, Reply reply);
    void on_prefix(const std::string& method, const std::string& prefix,
                   std::vector<Reply> replies);
    void on_prefix(const std::string& method, const std::string& prefix, Handler handler);
    // Any path matching the ECMAScript regex as a whole.
    void on_regex(const std::string& method, const std::string& pattern, Reply reply);
    void on_regex(const std::string& method, const std::string& pattern,
                  std::vector<Reply> replies);
    void on_regex(const std::string& method, const std::string& pattern, Handler handler);

    // All recorded requests, in arrival order.
    std::vector<Recorded> requests() const;
    // Those with this method and exact path.
    std::vector<Recorded> requests(const std::string& method, const std::string& path) const;
    // The one request with this method and exact path. Unless exactly one arrived, the test
    // fails (at the caller's line, naming every call received) and goes on with an empty
    // request, so a missing request fails its test instead of ending the test binary.
    Recorded only(const std::string& method, const std::string& path,
                  std::source_location where = std::source_location::current()) const;
    std::size_t count(const std::string& method, const std::string& path) const;
    // "METHOD /path" of every request, in arrival order.
    std::vector<std::string> calls() const;
    // The raw target of every request, in arrival order.
    std::vector<std::string> targets() const;
    void clear_requests();
    // Waits until at least `n` requests have arrived; false on time-out.
    bool wait_for_requests(std::size_t n,
                           std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    void stop();  // also done by the destructor

  private:
    explicit FakeApi(const std::optional<TlsFiles>& tls);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavro::test
