// doctor: every check passing and each one failing; always exit code 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.h"

namespace {

using namespace tavro::test;  // NOLINT

// SetUp makes the API check pass by answering openapi.json. app_object splices its status text
// into the reply unparsed, so cases can give fields of any JSON type.
class Doctor : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        api.on("GET", "/v1/openapi.json", Reply::json(200, R"({"openapi":"3.1.0"})"));
    }
    void app_object(const std::string& status) {
        api.on("GET", kWeb, Reply::json(200, R"({"spec":{"name":"web"},"status":)" + status + "}"));
    }
};

// With no record only the auth line is printed, no request is made and the exit code is still 0.
TEST_F(Doctor, NotLoggedIn) {
    std::remove(credentials_path(home.path).c_str());
    manifest("app = \"web\"\n");
    auto r = tavro({"doctor"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✗ auth: not logged in — run `tavro login` or set TAVRO_API_TOKEN\n");
    auto j = tavro({"doctor", "--json"});
    EXPECT_EQ(j.code, 0);
    EXPECT_EQ(j.out,
              envelope("doctor",
                       R"({"checks":[{"check":"auth","detail":"not logged in — run `tavro login` )"
                       R"(or set TAVRO_API_TOKEN","ok":false}],"ok":false})"));
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(Doctor, NoManifestOnlyAuthAndApi) {
    auto r = tavro({"doctor"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ auth: credentials resolved\n✓ api: " + api.base() + "\n");
    EXPECT_EQ(api.calls(), (Strings{"GET /v1/openapi.json"}));
    auto j = tavro({"doctor", "--json"});
    EXPECT_EQ(j.out,
              envelope("doctor",
                       R"({"checks":[{"check":"auth","detail":"credentials resolved","ok":true},)"
                       R"({"check":"api","detail":")" +
                           api.base() + R"(","ok":true}],"ok":true})"));
}

TEST_F(Doctor, ApiUnreachableStillTriesTheApp) {
    manifest("app = \"web\"\n");
    RunOptions down;
    down.env["TAVRO_API_TOKEN"] = "svc-key";
    // Port 1 on loopback is given so the API request fails at the transport level.
    down.env["TAVRO_API"] = "http://127.0.0.1:1";
    auto r = tavro({"doctor"}, down);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("✓ auth: credentials resolved\n✗ api: request failed: ", 0), 0u) << r.out;
    // Two newlines means two lines: the app check is attempted but adds no line after a transport
    // failure.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    auto j = tavro({"doctor", "--json"}, down);
    auto data = tavro::parse_json(j.out);
    ASSERT_TRUE(data) << j.out;
    EXPECT_EQ((**data)["data"]["ok"], false);
    EXPECT_EQ((**data)["data"]["checks"].size(), 2u);

    // A failing API (an answer, not a transport error) is reported the same way.
    api.on("GET", "/v1/openapi.json", Reply::empty(502));
    // A 502 reply fails the api line with its status text, and the app check that follows still
    // reports the app.
    app_object(R"({"phase":"Running"})");
    r = tavro({"doctor"});
    EXPECT_EQ(r.out,
              "✓ auth: credentials resolved\n✗ api: HTTP 502 Bad Gateway\n✓ app: web is Running\n");
}

TEST_F(Doctor, ApiReplyIsNotRead) {
    // Reachability is all the check asks: a description in another format still passes.
    for (Reply reply : {Reply::text(200, "openapi: 3.1.0\ninfo:\n  title: tavro\n"),
                        Reply::empty(204), Reply::json(200, "{\"openapi\":")}) {
        api.on("GET", "/v1/openapi.json", reply);
        auto r = tavro({"doctor"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "✓ auth: credentials resolved\n✓ api: " + api.base() + "\n") << reply.body;
    }
}

TEST_F(Doctor, AppAndDnsChecks) {
    manifest("app = \"web\"\n");
    struct Case {
        const char* status;
        std::string lines;
        bool ok;
    } cases[] = {
        {R"({"phase":"Failed","url":"https://localhost"})",
         "✓ app: web is Failed\n✓ dns: localhost resolves\n", true},
        {R"({"url":"http://localhost"})", "✓ app: web is ?\n", true},
        {R"({"phase":"Running","url":"HTTPS://localhost"})", "✓ app: web is Running\n", true},
        {R"({"phase":"Running","url":7})", "✓ app: web is Running\n", true},
        {R"({"phase":"Running","url":"https://no-such-host.invalid"})",
         "✓ app: web is Running\n✗ dns: no-such-host.invalid does NOT resolve (cert cannot "
         "issue)\n",
         false},
        // Only the host name is looked up: a port, a path or a trailing slash are not part of it.
        {R"({"phase":"Running","url":"https://localhost:8443/"})",
         "✓ app: web is Running\n✓ dns: localhost resolves\n", true},
    };
    for (const Case& c : cases) {
        app_object(c.status);
        auto r = tavro({"doctor", "-a", "api"});  // -a is ignored
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "✓ auth: credentials resolved\n✓ api: " + api.base() + "\n" + c.lines)
            << c.status;
        auto j = tavro({"doctor", "--json"});
        auto data = tavro::parse_json(j.out);
        ASSERT_TRUE(data) << j.out;
        EXPECT_EQ((**data)["data"]["ok"], c.ok) << c.status;
    }
    EXPECT_EQ(api.count("GET", "/v1/projects/proj/apps/x9"), 0u);
}

// An unknown app name, a 500 reply and a missing saved context each drop the app line without an
// error.
TEST_F(Doctor, AppLookupFailuresAreSilent) {
    const std::string base_lines = "✓ auth: credentials resolved\n✓ api: " + api.base() + "\n";
    manifest("app = \"ghost\"\n");
    EXPECT_EQ(tavro({"doctor"}).out, base_lines);
    manifest("app = \"web\"\n");
    api.on("GET", kWeb, Reply::empty(500));
    EXPECT_EQ(tavro({"doctor"}).out, base_lines);
    // With the context file gone no project is known, so the app is not looked up and only the
    // openapi.json GET is made.
    std::remove(context_path(home.path).c_str());
    api.clear_requests();
    auto r = tavro({"doctor"});
    EXPECT_EQ(r.out, base_lines);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(api.calls(), (Strings{"GET /v1/openapi.json"}));
}

}  // namespace
