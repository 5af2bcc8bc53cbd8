#pragma once
// Test harness: a scripted fake of the platform API, a runner for the real `tavro`
// binary, temporary folders and the files the program keeps under HOME. Each piece has a
// header of its own (include just that one in a unit test); this one includes them all.
//
//   FakeApi        (fake_api.h) HTTP(S) server on 127.0.0.1 (port chosen by the system),
//                  running for the life of the object. Routes are scripted per method and
//                  path; every request is recorded. An unscripted request gets 404 with
//                  {"detail":"fake API: no route for METHOD /path"} (and is recorded).
//   run_tavro      (process.h) Runs TAVRO_BIN with posix_spawn (no shell) in a controlled
//                  environment: only PATH (default kDefaultPath) and HOME, plus
//                  RunOptions::env. Proxies and SSH_* are never inherited.
//   spawn_tavro    The same, in the background (a Process): watch its output while it
//                  runs, then wait() (login, concurrent runs).
//   TempDir        (files.h) A fresh folder under /tmp, removed with everything in it at
//                  the end; write_file / read_file / file_exists / file_mode / write_script
//                  (stand-in programs such as xdg-open) / folder_names.
//   make_jwt       (jwt.h) An unsigned test JWT ("alg":"none") with the given "exp".
//   ScopedEnv      (env.h) Environment variables and the working directory for code run
//                  in-process; clear_proxy_env().
//   Captured       (capture.h) Temporary streams to hand to an Output, read back.
//   RawServer      (raw_server.h) Scripted raw bytes per connection: broken, slow or
//                  missing replies.
//   HttpServer     (http_server.h, not included here) An httplib server for handlers that
//                  scripted replies cannot express.
//   TestCa, RealRegistry (tls.h, registry.h) Certificates made at test time; the real
//                  registry; skopeo_inspect_raw.
//   write_credentials (home.h) The credentials and context files under HOME.
//   InProcessEnv   (env.h) HOME and no service key or proxy for code run in-process.
//   split_lines    (text.h) Lines and JSON lines of what a program printed.
//   envelope / error_envelope  The --json envelopes.
//   TavroTest      gtest fixture: temporary HOME and cwd, a FakeApi, login(), tavro(),
//                  options(env), saved_credentials(); InProcessTest for code run in-process.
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
//       api.on("GET", "/v1/projects/proj/apps/a1",
//              Reply::json(200, R"({"status":{"phase":"Running"}})"));
//       api.on_prefix("GET", "/v1/logs", Reply::text(500, "boom"));  // prefix match
//       api.on_regex("DELETE", "/v1/projects/[^/]+/apps/.*", Reply::empty(204));  // regex
//       // In order, the last one repeating:
//       api.on("POST", "/v1/x", {Reply::empty(503), Reply::json(200, "{}")});
//       api.on("GET", "/v1/y", [](const Recorded& r) { return Reply::json(200, r.body); });
//
//       RunResult r = tavro({"status", "-a", "web", "--json"});
//       EXPECT_EQ(r.code, 0) << r.err;
//       EXPECT_EQ(r.out, "...\n");
//       Recorded got = api.only("GET", "/v1/projects/proj/apps/a1");  // fails unless one
//       EXPECT_EQ(got.header("Authorization"), "Bearer " + session_token);
//       EXPECT_EQ(api.requests().size(), 2u);  // nothing else was asked
//   }
//
// Paths are matched against the raw request path (the target before "?", not decoded),
// so "/v1/projects/my%20proj/apps" is how a test names an encoded path. The most
// recently added route that matches answers; a method of "*" matches any method.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "harness/capture.h"
#include "harness/env.h"
#include "harness/fake_api.h"
#include "harness/files.h"
#include "harness/home.h"
#include "harness/jwt.h"
#include "harness/process.h"
#include "harness/raw_server.h"
#include "harness/registry.h"
#include "harness/text.h"
#include "harness/tls.h"
#include "session/credentials.h"

namespace tavro::test {

// The --json envelopes, each with its new line: success with `data` (compact JSON text),
// and failure.
std::string envelope(const std::string& command, const std::string& data);
std::string error_envelope(const std::string& command, const std::string& code,
                           const std::string& message);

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
    // The same, with `project` as the saved project.
    void login(const std::string& project);
    // Saves a login with this session token, against `base` (default api.base()).
    void save_session(const std::string& token, const std::string& base = "");
    // Options with HOME = home, cwd = cwd, the given extra variables.
    RunOptions options(std::map<std::string, std::optional<std::string>> env = {}) const;
    // Runs tavro with options() merged under `extra` (extra's home/cwd/env win).
    RunResult tavro(const std::vector<std::string>& args, RunOptions extra = {}) const;
    std::optional<session::Credentials> saved_credentials() const;
};

// TavroTest for the program's code run in the test process: HOME and the working folder
// are the fixture's, no service key, API base or proxy comes from the caller, and all is
// restored afterwards.
class InProcessTest : public TavroTest {
  protected:
    InProcessEnv env{home.path};
    ScopedCwd in_cwd{cwd.path};
};

}  // namespace tavro::test
