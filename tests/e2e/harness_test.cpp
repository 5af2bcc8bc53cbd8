// The harness itself: the fake API's scripting and recording, and the runner.
#include <gtest/gtest.h>

#include "harness/harness.h"
#include "http/client.h"

namespace {

using namespace tavro::test;  // NOLINT
namespace http = tavro::http;

http::Response fetch(const FakeApi& api, const std::string& method, const std::string& target,
                     std::optional<std::string> body = std::nullopt) {
    http::Request req;
    req.method = method;
    req.url = api.base() + target;
    req.body = std::move(body);
    auto r = http::send(req);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? *r : http::Response{};
}

TEST(FakeApiTest, AnswersFromScriptsAndRecordsEverything) {
    FakeApi api;
    api.on("GET", "/v1/a", Reply::json(200, R"({"x":1})").with_header("X-Extra", "yes"));
    api.on("POST", "/v1/seq", {Reply::empty(503), Reply::text(200, "second")});
    api.on_prefix("GET", "/v1/pre", Reply::text(201, "prefix"));
    api.on_regex("*", "/v1/re/[0-9]+", Reply::empty(204));
    api.on("GET", "/v1/cb", [](const Recorded& r) { return Reply::text(200, "q=" + r.query); });

    auto a = fetch(api, "GET", "/v1/a?k=%20v");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, R"({"x":1})");
    EXPECT_EQ(a.header("content-type"), "application/json");
    EXPECT_EQ(a.header("X-Extra"), "yes");
    EXPECT_EQ(fetch(api, "POST", "/v1/seq", "b1").status, 503);
    EXPECT_EQ(fetch(api, "POST", "/v1/seq", "b2").body, "second");
    EXPECT_EQ(fetch(api, "POST", "/v1/seq", "b3").body, "second");  // the last one repeats
    EXPECT_EQ(fetch(api, "GET", "/v1/prefix/deep").status, 201);
    EXPECT_EQ(fetch(api, "DELETE", "/v1/re/42").status, 204);
    EXPECT_EQ(fetch(api, "DELETE", "/v1/re/4x").status, 404);
    EXPECT_EQ(fetch(api, "GET", "/v1/cb?a=b").body, "q=a=b");
    auto missing = fetch(api, "PATCH", "/v1/none", "{}");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, R"({"detail":"fake API: no route for PATCH /v1/none"})");

    auto all = api.requests();
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0].target, "/v1/a?k=%20v");
    EXPECT_EQ(all[0].path, "/v1/a");
    EXPECT_EQ(all[0].query, "k=%20v");
    EXPECT_EQ(all[1].body, "b1");
    EXPECT_LE(all[0].at, all[8].at);
    EXPECT_EQ(api.count("POST", "/v1/seq"), 3u);
    EXPECT_EQ(api.requests("PATCH", "/v1/none")[0].json(), tavro::Json::object());
    api.clear_requests();
    EXPECT_TRUE(api.requests().empty());
}

TEST(FakeApiTest, LaterRoutesOverrideEarlierOnes) {
    FakeApi api;
    api.on_prefix("*", "/", Reply::empty(500));
    api.on("GET", "/v1/x", Reply::empty(200));
    EXPECT_EQ(fetch(api, "GET", "/v1/x").status, 200);
    EXPECT_EQ(fetch(api, "GET", "/v1/y").status, 500);
}

TEST(RunnerTest, ControlsTheEnvironmentAndStreams) {
    TempDir dir;
    RunOptions o;
    o.home = dir.path;
    o.cwd = dir.path;
    o.env = {{"EXTRA", "1"}, {"PATH", "/bin:/usr/bin"}};
    o.program = "/usr/bin/env";
    auto r = run_tavro({}, o);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "EXTRA=1\nHOME=" + dir.path + "\nPATH=/bin:/usr/bin\n");

    o.program = "/bin/sh";
    o.env = {{"HOME", std::nullopt}};
    o.stdin_text = "in put";
    r = run_tavro({"-c", "pwd; cat; echo \"[${HOME-unset}]\" >&2; exit 7"}, o);
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.out, dir.path + "\nin put");
    EXPECT_EQ(r.err, "[unset]\n");

    o.argv0 = "docker-credential-x";
    o.stdin_text.reset();
    r = run_tavro({"-c", "echo $0"}, o);
    EXPECT_EQ(r.out, "docker-credential-x\n");
}

TEST(RunnerTest, KillsAChildThatOutlivesItsLimit) {
    RunOptions o;
    o.program = "/bin/sleep";
    o.limit = std::chrono::milliseconds(200);
    auto r = run_tavro({"10"}, o);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
}

TEST(RunnerTest, RunsTheRealBinary) {
    auto r = run_tavro({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "tavro 0.2.1\n");
}

TEST(JwtTest, MintedTokensCarryTheirExpiry) {
    EXPECT_EQ(tavro::jwt_exp(make_jwt(1234)), 1234);
    EXPECT_EQ(tavro::jwt_exp(make_jwt(-1)), -1);
}

TEST_F(TavroTest, FixtureGivesAHomeACwdAndALogin) {
    login();
    auto saved = saved_credentials();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->api_base, api.base());
    EXPECT_EQ(saved->session_token, session_token);
    EXPECT_GT(*tavro::jwt_exp(session_token), unix_now() + 3500);
    EXPECT_EQ(file_mode(credentials_path(home.path)), 0600u);
    RunOptions o;
    o.program = "/bin/sh";
    auto r = tavro({"-c", "pwd; echo $HOME"}, o);
    EXPECT_EQ(r.out, cwd.path + "\n" + home.path + "\n");
}

TEST(ProcessTest, WatchesOutputWhileRunning) {
    auto p = spawn_tavro({"-c", "echo ready; read line; echo got $line"}, [] {
        RunOptions x;
        x.program = "/bin/sh";
        x.stdin_text = "go\n";
        return x;
    }());
    EXPECT_TRUE(p->wait_for_out("ready"));
    auto r = p->wait();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "ready\ngot go\n");
}

}  // namespace
