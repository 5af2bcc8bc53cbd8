// The scripted fake of an HTTP peer.
#include "harness/fake_api.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "core/text.h"
#include "harness/http_server.h"

namespace tavro::test {

// Content-Type is the only header set here; with_header appends any others after it.
Reply Reply::content(int status, std::string type, std::string body) {
    Reply r;
    r.status = status;
    r.headers = {{"Content-Type", std::move(type)}};
    r.body = std::move(body);
    return r;
}
Reply Reply::json(int status, std::string body) {
    return content(status, "application/json", std::move(body));
}
// The JSON value is turned into compact text once, here, so the body a route sends is that exact
// text.
Reply Reply::json(int status, const Json& body) {
    return json(status, dump_compact(body));
}
Reply Reply::text(int status, std::string body) {
    return content(status, "text/plain", std::move(body));
}
// No headers and an empty body: serve then calls set_content not at all, so the response carries
// no Content-Type.
Reply Reply::empty(int status) {
    Reply r;
    r.status = status;
    return r;
}
Reply& Reply::with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}
Reply& Reply::after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

namespace {

enum class Match { Exact, Prefix, Regex };

// One scripted route: either handler is set, or replies holds at least one Reply (the setters add
// a 200 when given none) and next is the index of the one to send.
struct Route {
    std::string method;
    Match match;
    std::string path;
    std::regex pattern;
    std::vector<Reply> replies;  // used when no handler
    // Advances after each answer but stops at the last index, so the last reply repeats.
    std::size_t next = 0;
    Handler handler;

    // For Prefix, compare(0, path.size(), path) is zero only when the request path starts with
    // `path`, so "/v" matches "/v1/x" and an empty prefix matches every path; Regex uses
    // regex_match, so the pattern must cover the whole path.
    bool matches(const Recorded& r) const {
        if (method != "*" && method != r.method) return false;
        switch (match) {
            case Match::Exact:
                return r.path == path;
            case Match::Prefix:
                return r.path.compare(0, path.size(), path) == 0;
            case Match::Regex:
                return std::regex_match(r.path, pattern);
        }
        return false;
    }
};

}  // namespace

// Names compare case-insensitively through equals_ci; with repeated headers the first one wins.
std::optional<std::string> Recorded::header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        if (equals_ci(k, name)) return v;
    }
    return std::nullopt;
}

// Unlike header(), the name compares exactly, case included; the first occurrence wins.
std::optional<std::string> Recorded::param(const std::string& name) const {
    for (const auto& [k, v] : params) {
        if (k == name) return v;
    }
    return std::nullopt;
}

Json Recorded::json() const {
    return Json::parse(body, nullptr, false);
}

// mu guards routes and log, which server threads and the test thread both touch; arrived is
// notified on every new log entry so wait_for_requests can wake.
struct FakeApi::Impl {
    std::unique_ptr<HttpServer> server;  // made last: it serves from the members above
    mutable std::mutex mu;
    mutable std::condition_variable arrived;
    std::vector<Route> routes;
    std::vector<Recorded> log;

    // Routes are only appended; answer searches from the back, so a route added later shadows an
    // earlier one that matches the same request.
    void add(Route route) {
        std::lock_guard<std::mutex> lock(mu);
        routes.push_back(std::move(route));
    }

    // The request is logged before any route is looked up, so unmatched requests are recorded too.
    // With replies {503, 200}, the first call sends 503 and moves next to 1; the second sends 200
    // and next stays at 1, so every later call also gets 200. The handler is copied out so it can
    // run after the lock is released.
    Reply answer(const Recorded& rec) {
        Handler handler;
        Reply reply;
        {
            std::unique_lock<std::mutex> lock(mu);
            log.push_back(rec);
            arrived.notify_all();
            Route* found = nullptr;
            for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
                if (it->matches(rec)) {
                    found = &*it;
                    break;
                }
            }
            // The 404 is built while the lock is held; the request is already in the log.
            if (!found) {
                return Reply::json(
                    404, Json{{"detail", "fake API: no route for " + rec.method + " " + rec.path}});
            }
            if (found->handler) {
                handler = found->handler;
            } else {
                reply = found->replies[found->next];
                if (found->next + 1 < found->replies.size()) ++found->next;
            }
        }
        // Callbacks run outside the lock so they may call back into the fake.
        return handler ? handler(rec) : reply;
    }

    // Turns the httplib request into a Recorded. For the target "/v1/x?a=1&b=%20", path is
    // "/v1/x", query is "a=1&b=%20" and params holds a=1 and b=" " decoded.
    void serve(const httplib::Request& req, httplib::Response& res) {
        Recorded rec;
        rec.at = std::chrono::steady_clock::now();
        rec.method = req.method;
        rec.target = req.target;
        auto q = req.target.find('?');
        rec.path = req.target.substr(0, q);
        rec.query = q == std::string::npos ? "" : req.target.substr(q + 1);
        for (const auto& [k, v] : req.headers) {
            // These four names are left out of the recorded headers, so a test sees only the other
            // headers httplib reports.
            if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT")
                continue;
            rec.headers.emplace_back(k, v);
        }
        httplib::Params params;
        // Parameters are parsed only when a "?" is present, so a target without one leaves params
        // empty.
        if (q != std::string::npos) httplib::detail::parse_query_text(rec.query, params);
        rec.params.assign(params.begin(), params.end());
        rec.body = req.body;
        Reply reply = answer(rec);
        // The delay runs after answer has released the lock, so it does not stop other requests
        // from being recorded or answered.
        if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
        res.status = reply.status;
        std::string type;
        for (const auto& [k, v] : reply.headers) {
            if (equals_ci(k, "Content-Type"))
                type = v;
            else
                res.set_header(k, v);
        }
        // Content-Type is taken from the reply's headers and handed to set_content; when both body
        // and type are empty nothing is set, and a listed Content-Type goes out even with an empty
        // body.
        if (!reply.body.empty() || !type.empty()) res.set_content(reply.body, type);
    }
};

FakeApi::FakeApi() : FakeApi(std::optional<TlsFiles>()) {}

FakeApi::FakeApi(const TlsFiles& tls) : FakeApi(std::optional<TlsFiles>(tls)) {}

// impl_ exists before the server is made, because the handlers reach it through `this`; every
// method and path goes to serve, so all matching happens in answer rather than in httplib.
FakeApi::FakeApi(const std::optional<TlsFiles>& tls) : impl_(std::make_unique<Impl>()) {
    impl_->server = std::make_unique<HttpServer>(
        [this](httplib::Server& s) {
            auto h = [this](const httplib::Request& req, httplib::Response& res) {
                impl_->serve(req, res);
            };
            const char* any = ".*";
            s.Get(any, h);
            s.Post(any, h);
            s.Put(any, h);
            s.Patch(any, h);
            s.Delete(any, h);
            s.Options(any, h);
        },
        tls);
}

// The server is stopped before impl_ and its routes and log are destroyed, so no handler runs
// against freed members.
FakeApi::~FakeApi() {
    stop();
}

void FakeApi::stop() {
    impl_->server->stop();
}

int FakeApi::port() const {
    return impl_->server->port();
}
std::string FakeApi::host() const {
    return impl_->server->host();
}
std::string FakeApi::base() const {
    return impl_->server->base();
}

namespace {
// The regex is compiled once here, so a pattern that does not compile throws std::regex_error from
// the setter, not while serving.
Route make_route(const std::string& method, Match m, const std::string& path) {
    Route r;
    r.method = method;
    r.match = m;
    r.path = path;
    if (m == Match::Regex) r.pattern = std::regex(path);
    return r;
}
}  // namespace

// Each matching kind gets three setters: a single Reply is wrapped into a vector, and an empty
// vector gets a default 200, so answer can always read replies[next].
#define TAVRO_FAKE_ROUTE_SETTERS(NAME, MATCH)                                                 \
    void FakeApi::NAME(const std::string& method, const std::string& path, Reply reply) {     \
        NAME(method, path, std::vector<Reply>{std::move(reply)});                             \
    }                                                                                         \
    void FakeApi::NAME(const std::string& method, const std::string& path,                    \
                       std::vector<Reply> rs) {                                               \
        if (rs.empty()) rs.push_back(Reply::empty(200));                                      \
        Route r = make_route(method, MATCH, path);                                            \
        r.replies = std::move(rs);                                                            \
        impl_->add(std::move(r));                                                             \
    }                                                                                         \
    void FakeApi::NAME(const std::string& method, const std::string& path, Handler handler) { \
        Route r = make_route(method, MATCH, path);                                            \
        r.handler = std::move(handler);                                                       \
        impl_->add(std::move(r));                                                             \
    }

TAVRO_FAKE_ROUTE_SETTERS(on, Match::Exact)
TAVRO_FAKE_ROUTE_SETTERS(on_prefix, Match::Prefix)
TAVRO_FAKE_ROUTE_SETTERS(on_regex, Match::Regex)

std::vector<Recorded> FakeApi::requests() const {
    // A copy is returned under the lock, so callers can read it while requests keep arriving.
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->log;
}

// Method and path must both match exactly; a method of "*" here matches only requests whose method
// is literally "*".
std::vector<Recorded> FakeApi::requests(const std::string& method, const std::string& path) const {
    std::vector<Recorded> out;
    for (auto& r : requests()) {
        if (r.method == method && r.path == path) out.push_back(r);
    }
    return out;
}

Recorded FakeApi::only(const std::string& method, const std::string& path,
                       std::source_location where) const {
    auto matched = requests(method, path);
    if (matched.size() == 1) return matched[0];
    std::string received;
    for (const std::string& call : calls()) received += "\n  " + call;
    // ADD_FAILURE_AT is non-fatal: the failure is reported at the caller's file and line and the
    // test goes on with the empty Recorded returned below.
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "expected one " << method << " " << path << ", received " << matched.size()
        << "; every request received:" << (received.empty() ? " none" : received);
    return Recorded{};
}

std::size_t FakeApi::count(const std::string& method, const std::string& path) const {
    return requests(method, path).size();
}

std::vector<std::string> FakeApi::calls() const {
    std::vector<std::string> out;
    for (const Recorded& r : requests()) out.push_back(r.method + " " + r.path);
    return out;
}

std::vector<std::string> FakeApi::targets() const {
    std::vector<std::string> out;
    for (const Recorded& r : requests()) out.push_back(r.target);
    return out;
}

// The log is emptied, so a later wait_for_requests counts only requests that arrive after this.
void FakeApi::clear_requests() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->log.clear();
}

// The predicate is checked before waiting, so this returns true at once when `n` requests are
// already logged.
bool FakeApi::wait_for_requests(std::size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(impl_->mu);
    return impl_->arrived.wait_for(lock, limit, [&] { return impl_->log.size() >= n; });
}

}  // namespace tavro::test
