#pragma once
// End-to-end test harness: a scripted fake of the platform API, a runner for the real
// `tavro` binary, temporary folders and the files the program keeps under HOME.
//
//   FakeApi        HTTP server on 127.0.0.1 (port chosen by the system), running for the
//                  life of the object. Routes are scripted per method and path; every
//                  request is recorded. An unscripted request gets 404 with
//                  {"detail":"fake API: no route for METHOD /path"} (and is recorded).
//   run_tavro      Runs TAVRO_BIN with posix_spawn (no shell) in a controlled
//                  environment: only PATH (default kDefaultPath) and HOME, plus
//                  RunOptions::env. Proxies and SSH_* are never inherited.
//   spawn_tavro    The same, in the background (a Process): watch its output while it
//                  runs, then wait() (login, concurrent runs).
//   TempDir        A fresh folder under /tmp, removed with everything in it at the end.
//   make_jwt       An unsigned test JWT ("alg":"none") with the given "exp".
//   write_credentials / credentials_text / write_context / write_file / read_file /
//   file_exists / file_mode / write_script (stand-in programs such as xdg-open).
//   TavroTest      gtest fixture: temporary HOME and cwd, a FakeApi, login(), tavro(),
//                  options(env), saved_credentials().
//
// Example:
//
//   #include "harness/harness.h"
//   using namespace tavro::test;
//
//   TEST_F(TavroTest, StatusShowsThePhase) {
//       login();  // credentials for api.base(), session valid for an hour
//       write_context(home.path, "proj");
//       api.on("GET", "/v1/projects/proj/apps",
//              Reply::json(200, R"([{"metadata":{"id":"a1"},"spec":{"name":"web"}}])"));
//       api.on("GET", "/v1/projects/proj/apps/a1", Reply::json(200, R"({"status":{"phase":"Running"}})"));
//       api.on_prefix("GET", "/v1/logs", Reply::text(500, "boom"));           // prefix match
//       api.on_regex("DELETE", "/v1/projects/[^/]+/apps/.*", Reply::empty(204));  // regex match
//       api.on("POST", "/v1/x", {Reply::empty(503), Reply::json(200, "{}")});  // in order, last repeats
//       api.on("GET", "/v1/y", [](const Recorded& r) { return Reply::json(200, r.body); });  // callback
//
//       RunResult r = tavro({"status", "-a", "web", "--json"});
//       EXPECT_EQ(r.code, 0) << r.err;
//       EXPECT_EQ(r.out, "...\n");
//       auto reqs = api.requests("GET", "/v1/projects/proj/apps/a1");
//       ASSERT_EQ(reqs.size(), 1u);
//       EXPECT_EQ(reqs[0].header("Authorization"), "Bearer " + session_token);
//       EXPECT_EQ(api.requests().size(), 2u);  // nothing else was asked
//   }
//
// Paths are matched against the raw request path (the target before "?", not decoded),
// so "/v1/projects/my%20proj/apps" is how a test names an encoded path. The most
// recently added route that matches answers; a method of "*" matches any method.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "session/credentials.h"

namespace tavro::test {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One scripted answer.
struct Reply {
    int status = 200;
    Headers headers;   // sent as given; Content-Type only when listed here
    std::string body;  // raw bytes
    std::chrono::milliseconds delay{0};  // wait before answering

    // Body with Content-Type application/json (`body` is sent as given, valid or not).
    static Reply json(int status, std::string body);
    static Reply json(int status, const char* body) { return json(status, std::string(body)); }
    static Reply json(int status, const Json& body);  // compact form
    static Reply text(int status, std::string body);  // text/plain
    static Reply empty(int status);                   // no body
    Reply& with_header(std::string name, std::string value);
    Reply& after(std::chrono::milliseconds wait);
};

// One request as the fake API received it.
struct Recorded {
    std::string method;
    std::string target;  // raw, with the query, undecoded
    std::string path;    // target up to "?"
    std::string query;   // after "?" ("" when none)
    Headers headers;     // names as received
    std::string body;
    std::chrono::steady_clock::time_point at;

    // The first header of that name (ASCII case-insensitive), or nothing.
    std::optional<std::string> header(const std::string& name) const;
    // The body parsed as JSON, or JSON "discarded" when it is not JSON.
    Json json() const;
};

using Handler = std::function<Reply(const Recorded&)>;

class FakeApi {
public:
    FakeApi();  // bound and serving when the constructor returns
    ~FakeApi();
    FakeApi(const FakeApi&) = delete;
    FakeApi& operator=(const FakeApi&) = delete;

    int port() const;
    std::string base() const;  // "http://127.0.0.1:PORT"

    // Exact path.
    void on(const std::string& method, const std::string& path, Reply reply);
    void on(const std::string& method, const std::string& path, std::vector<Reply> replies);
    void on(const std::string& method, const std::string& path, Handler handler);
    // Any path starting with `prefix`.
    void on_prefix(const std::string& method, const std::string& prefix, Reply reply);
    void on_prefix(const std::string& method, const std::string& prefix, std::vector<Reply> replies);
    void on_prefix(const std::string& method, const std::string& prefix, Handler handler);
    // Any path matching the ECMAScript regex as a whole.
    void on_regex(const std::string& method, const std::string& pattern, Reply reply);
    void on_regex(const std::string& method, const std::string& pattern, std::vector<Reply> replies);
    void on_regex(const std::string& method, const std::string& pattern, Handler handler);

    // All recorded requests, in arrival order.
    std::vector<Recorded> requests() const;
    // Those with this method and exact path.
    std::vector<Recorded> requests(const std::string& method, const std::string& path) const;
    std::size_t count(const std::string& method, const std::string& path) const;
    void clear_requests();
    // Waits until at least `n` requests have arrived; false on time-out.
    bool wait_for_requests(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    void stop();  // also done by the destructor

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

inline constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

struct RunOptions {
    // HOME of the child; nothing leaves HOME unset (unless `env` sets it).
    std::optional<std::string> home;
    // Working directory; empty means the test's own.
    std::string cwd;
    // Added to PATH and HOME; a value of nothing removes the variable (even PATH/HOME).
    std::map<std::string, std::optional<std::string>> env;
    // Written to the child's stdin, then closed; nothing gives /dev/null.
    std::optional<std::string> stdin_text;
    // The executable to start (default TAVRO_BIN) and the argv[0] it sees (default the
    // executable's path).
    std::optional<std::string> program;
    std::optional<std::string> argv0;
    // The child is killed after this long (RunResult::timed_out).
    std::chrono::milliseconds limit{15000};
};

struct RunResult {
    int code = -1;     // exit code; -1 when killed by a signal
    int signal = 0;    // the signal that ended it, if any
    bool timed_out = false;
    std::string out;
    std::string err;
};

// A child running in the background; its output is collected as it comes.
class Process {
public:
    Process(const std::vector<std::string>& args, const RunOptions& options);
    ~Process();  // kills the child if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const;
    std::string out() const;  // stdout so far
    std::string err() const;  // stderr so far
    // Waits until stdout holds `text`; false on time-out or when the child ended first.
    bool wait_for_out(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    // Waits for the end (killing the child after the RunOptions limit).
    RunResult wait();
    void kill();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // shared with the thread that collects the output
};

// Runs the program to its end. `args` excludes argv[0].
RunResult run_tavro(const std::vector<std::string>& args, const RunOptions& options = {});
std::unique_ptr<Process> spawn_tavro(const std::vector<std::string>& args, const RunOptions& options = {});

// A fresh folder under /tmp, removed recursively by the destructor.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
    std::string operator/(const std::string& rel) const { return path + "/" + rel; }
};
using TempHome = TempDir;

// Files. write_file creates missing folders; read_file gives nothing when unreadable.
void write_file(const std::string& path, const std::string& content, unsigned mode = 0644);
std::optional<std::string> read_file(const std::string& path);
bool file_exists(const std::string& path);
unsigned file_mode(const std::string& path);  // permission bits, 0 when missing
// An executable script (mode 0755); `body` follows "#!/bin/sh\n".
void write_script(const std::string& path, const std::string& body);

// Base64url without padding.
std::string b64url(const std::string& bytes);
// "header.payload.sig" with the payload {"exp":exp,"sub":"test-user"}.
std::string make_jwt(std::int64_t exp);
// With any payload object.
std::string make_jwt_payload(const Json& payload);
// Seconds since the Unix epoch.
std::int64_t unix_now();

// The credentials file exactly as the program writes it, mode 0600.
std::string credentials_path(const std::string& home);
std::string credentials_text(const Credentials& c);
void write_credentials(const std::string& home, const Credentials& c);
// $HOME/.config/tavro/context.json as {"project": project}.
std::string context_path(const std::string& home);
void write_context(const std::string& home, const std::string& project);

// The fixture of most e2e tests: a temporary HOME and cwd and a running fake API.
class TavroTest : public ::testing::Test {
protected:
    TempDir home;
    TempDir cwd;
    FakeApi api;
    std::string session_token;  // set by login()
    std::string refresh_token = "refresh-test-1";
    std::string account = "acct-test-1";

    // Saves a login against api.base() whose session is valid for an hour.
    void login();
    // Options with HOME = home, cwd = cwd, the given extra variables.
    RunOptions options(std::map<std::string, std::optional<std::string>> env = {}) const;
    // Runs tavro with options() merged under `extra` (extra's home/cwd/env win).
    RunResult tavro(const std::vector<std::string>& args, RunOptions extra = {}) const;
    std::optional<Credentials> saved_credentials() const;
};

}  // namespace tavro::test
