// The harness itself: the fake API's scripting and recording, and the runner.
#include "harness/harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "http/client.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;
namespace http = tavro::http;

// Sends through the real HTTP client. A transport failure is recorded as a non-fatal failure and
// an empty Response is returned, so the calling test goes on.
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
    // json() sets the content type to application/json; with_header adds further headers on top.
    api.on("GET", "/v1/a", Reply::json(200, R"({"x":1})").with_header("X-Extra", "yes"));
    // A list of replies is served in order, and the last one then answers every further call.
    api.on("POST", "/v1/seq", {Reply::empty(503), Reply::text(200, "second")});
    // The prefix is a plain string match, so "/v1/pre" also catches "/v1/prefix/deep".
    api.on_prefix("GET", "/v1/pre", Reply::text(201, "prefix"));
    // "*" accepts any method. The pattern must match the whole path: "/v1/re/4x" falls through to
    // 404.
    api.on_regex("*", "/v1/re/[0-9]+", Reply::empty(204));
    // A callback route builds its reply from the recorded request; the query reaches it undecoded.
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
    // An unmatched request gets a 404 whose detail names its method and path.
    EXPECT_EQ(missing.body, R"({"detail":"fake API: no route for PATCH /v1/none"})");

    auto all = api.requests();
    // Nine requests, because unmatched ones are recorded too: a, seq three times, prefix, re/42,
    // re/4x, cb and none.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0].target, "/v1/a?k=%20v");
    EXPECT_EQ(all[0].path, "/v1/a");
    EXPECT_EQ(all[0].query, "k=%20v");
    EXPECT_EQ(all[1].body, "b1");
    // Each recorded request carries the time it arrived, in order.
    EXPECT_LE(all[0].at, all[8].at);
    EXPECT_EQ(api.count("POST", "/v1/seq"), 3u);
    // json() parses the recorded body; "{}" gives an empty object.
    EXPECT_EQ(api.only("PATCH", "/v1/none").json(), tavro::Json::object());
    api.clear_requests();
    EXPECT_TRUE(api.requests().empty());
}

// `only` gives the one matching request; none or two fail the test without ending it, and
// the failure names what did arrive.
TEST(FakeApiTest, OnlyFailsTheTestUnlessExactlyOneMatched) {
    FakeApi api;
    api.on("POST", "/v1/two", Reply::empty(204));
    fetch(api, "POST", "/v1/two", "first");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(api.only("GET", "/v1/none").body, ""),
                            "expected one GET /v1/none, received 0; every request received:\n"
                            "  POST /v1/two");
    fetch(api, "POST", "/v1/two", "second");
    fetch(api, "GET", "/v1/other");
    // Two matches fail the test just as none does.
    EXPECT_NONFATAL_FAILURE(api.only("POST", "/v1/two"), "expected one POST /v1/two, received 2");
    EXPECT_EQ(api.only("GET", "/v1/other").method, "GET");
    api.clear_requests();
    // After clear_requests the failure says "none" instead of listing requests.
    EXPECT_NONFATAL_FAILURE(api.only("GET", "/v1/other"),
                            "received 0; every request received: none");
}

TEST(FakeApiTest, LaterRoutesOverrideEarlierOnes) {
    FakeApi api;
    api.on_prefix("*", "/", Reply::empty(500));
    api.on("GET", "/v1/x", Reply::empty(200));
    // The later exact route answers /v1/x, while the earlier catch-all still answers paths it does
    // not cover.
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
    // The child sees only the listed variables plus HOME taken from o.home.
    EXPECT_EQ(r.out, "EXTRA=1\nHOME=" + dir.path + "\nPATH=/bin:/usr/bin\n");

    o.program = "/bin/sh";
    // A nullopt value removes the variable, overriding the HOME that o.home would set.
    o.env = {{"HOME", std::nullopt}};
    o.stdin_text = "in put";
    r = run_tavro({"-c", "pwd; cat; echo \"[${HOME-unset}]\" >&2; exit 7"}, o);
    EXPECT_EQ(r.code, 7);
    // stdin_text is fed as given, so the child reads "in put" with no newline.
    EXPECT_EQ(r.out, dir.path + "\nin put");
    EXPECT_EQ(r.err, "[unset]\n");

    // argv0 sets the name the child sees as $0.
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
    // Past the limit the child is killed with SIGKILL and timed_out is set.
    EXPECT_EQ(r.signal, SIGKILL);
}

TEST(RunnerTest, RunsTheRealBinary) {
    // With no program set, the runner runs the real binary.
    auto r = run_tavro({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "tavro 0.2.1\n");
}

TEST(JwtTest, MintedTokensCarryTheirExpiry) {
    // make_jwt puts the given expiry in the token, and jwt_exp reads it back, a negative value
    // included.
    EXPECT_EQ(tavro::session::jwt_exp(make_jwt(1234)), 1234);
    EXPECT_EQ(tavro::session::jwt_exp(make_jwt(-1)), -1);
}

TEST_F(TavroTest, FixtureGivesAHomeACwdAndALogin) {
    login();
    auto saved = saved_credentials();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->api_base, api.base());
    EXPECT_EQ(saved->session_token, session_token);
    // The fixture's session expires more than 3500 seconds from now.
    EXPECT_GT(*tavro::session::jwt_exp(session_token), unix_now() + 3500);
    // The credentials file is written readable only by its owner.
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
    // wait_for_out returns once the text shows on stdout, while the child is still waiting for its
    // line of input.
    EXPECT_TRUE(p->wait_for_out("ready"));
    auto r = p->wait();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "ready\ngot go\n");
}

// A request that only fails once its one-second limit is up, or gets an answer.
tavro::Expected<http::Response, std::string> get_within_a_second(const std::string& url) {
    http::Request req;
    req.url = url;
    // The client gives up after one second, so an unanswered request fails fast.
    req.timeout_secs = 1;
    return http::send(req);
}

TEST(RawServerTest, ScriptsPerConnectionAndWhatComesAfterThem) {
    const std::string first = RawServer::reply("200 OK", "[1]");
    const std::string last = RawServer::reply("404 Not Found", "{}");
    // The third argument adds that many bytes to the declared Content-Length: the 5-byte body is
    // declared as 8, so the response is truncated.
    EXPECT_EQ(
        RawServer::reply("200 OK", "{\"a\":", 3),
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 8\r\n\r\n{\"a\":");
    {
        // By default the last script repeats for each further connection, so three requests are
        // all served.
        RawServer server({first, last});
        EXPECT_EQ(get_within_a_second(server.base() + "/").value().body, "[1]");
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(get_within_a_second(server.base() + "/").value().status, 404);
        EXPECT_EQ(server.served(), 3u);
    }
    {
        // With repeat_last off, the second connection gets no script and is never accepted.
        RawServer server({first}, {.hold = false, .repeat_last = false});
        EXPECT_EQ(get_within_a_second(server.base() + "/").value().status, 200);
        EXPECT_FALSE(get_within_a_second(server.base() + "/").ok());  // never accepted
        EXPECT_EQ(server.served(), 1u);
    }
    {
        // Written in two steps, the second after the client's limit: the body breaks off.
        RawServer server(
            std::vector<RawScript>{{{0, RawServer::reply("200 OK", "[1", 1)}, {1500, "]"}}}, {});
        // The reply declares one byte more than it sends. The missing "]" comes 1500 ms later,
        // past the one-second limit.
        auto r = get_within_a_second(server.base() + "/");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "operation timed out");
    }
}

TEST(FakeApiTest, ServesOverTlsAndDecodesQueryParameters) {
    TrustedCa ca;
    FakeApi api(ca.server());
    // With a server certificate the fake API serves HTTPS on its host.
    EXPECT_EQ(api.base(), "https://" + api.host());
    api.on("PUT", "/v2/blob", Reply::content(201, "application/x-test", "stored"));
    http::Request req;
    req.method = "PUT";
    req.url = api.base() + "/v2/blob?digest=sha256%3Aab&x=1+2&x=3";
    req.body = "bytes";
    auto r = http::send(req);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, 201);
    EXPECT_EQ(r->body, "stored");
    EXPECT_EQ(r->header("content-type"), "application/x-test");
    auto got = api.requests();
    ASSERT_EQ(got.size(), 1u);
    // param decodes percent escapes and turns '+' into a space.
    EXPECT_EQ(got[0].param("digest"), "sha256:ab");
    EXPECT_EQ(got[0].param("x"), "1 2");  // the first of two
    EXPECT_EQ(got[0].param("none"), std::nullopt);
    // calls lists method and path without the query, while targets keeps the raw target.
    EXPECT_EQ(api.calls(), std::vector<std::string>{"PUT /v2/blob"});
    EXPECT_EQ(api.targets(), std::vector<std::string>{"/v2/blob?digest=sha256%3Aab&x=1+2&x=3"});
}

TEST(ScopedEnvTest, RestoresWhatWasThere) {
    ::setenv("TAVRO_TEST_A", "before", 1);
    ::unsetenv("TAVRO_TEST_B");
    {
        ScopedEnv env;
        // Several sets on one name still restore the value from before the first.
        env.set("TAVRO_TEST_A", "one").set("TAVRO_TEST_A", "two").set("TAVRO_TEST_B", "new");
        EXPECT_STREQ(std::getenv("TAVRO_TEST_A"), "two");
        EXPECT_STREQ(std::getenv("TAVRO_TEST_B"), "new");
        env.unset("TAVRO_TEST_A");
        EXPECT_EQ(std::getenv("TAVRO_TEST_A"), nullptr);
    }
    // On destruction each variable gets back its earlier value, or its absence.
    EXPECT_STREQ(std::getenv("TAVRO_TEST_A"), "before");
    EXPECT_EQ(std::getenv("TAVRO_TEST_B"), nullptr);
    ::unsetenv("TAVRO_TEST_A");
}

TEST(FilesTest, ReadingWritingAndListing) {
    TempDir dir;
    // write_file makes the parent folders and applies the mode.
    write_file(dir / "a/b/c.txt", "text", 0600);
    EXPECT_EQ(read_file(dir / "a/b/c.txt"), "text");
    EXPECT_EQ(file_mode(dir / "a/b/c.txt"), 0600u);
    EXPECT_EQ(read_file(dir / "missing"), std::nullopt);
    EXPECT_EQ(read_file(dir / "a"), std::nullopt);  // a folder is not a file
    write_file(dir / "a/0", "");
    // folder_names lists the files and folders in a folder alike.
    EXPECT_EQ(folder_names(dir / "a"), (std::vector<std::string>{"0", "b"}));
    EXPECT_TRUE(folder_names(dir / "missing").empty());
}

TEST(TextTest, LinesOfPrintedText) {
    // Empty text has no lines, while an empty line between others is kept.
    EXPECT_EQ(split_lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(split_lines("").empty());
    EXPECT_EQ(json_lines("{\"a\":1}\nnope\n[2]"),
              (std::vector<Json>{Json{{"a", 1}}, Json("not JSON: nope"), Json::array({2})}));
    EXPECT_EQ(last_line("report\n  |\nmessage\n"), "message");
    // One trailing newline is dropped and empty lines are not skipped, so "a\n\n" ends with an
    // empty line.
    EXPECT_EQ(last_line("a\n\n"), "");
    EXPECT_EQ(last_line(""), "");
}

TEST(EnvelopeTest, ErrorMessagesAreEscaped) {
    EXPECT_EQ(envelope("x", "[1]"), "{\"command\":\"x\",\"data\":[1],\"ok\":true}\n");
    EXPECT_EQ(
        error_envelope("x", "usage", "say \"hi\" — ok"),
        "{\"command\":\"x\",\"error\":{\"code\":\"usage\",\"message\":\"say \\\"hi\\\" — ok\"},"
        "\"ok\":false}\n");
}

}  // namespace
