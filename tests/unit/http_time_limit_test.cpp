// Time limits of a request: the wait for the final response is measured from the start,
// whatever informational replies or redirects come first; the body then gets its own
// limit, except where one limit bounds the whole request.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/account/account.h"
#include "harness/env.h"
#include "harness/files.h"
#include "harness/raw_server.h"
#include "harness/virtual_clock.h"
#include "http/client.h"
#include "session/api.h"
#include "session/credentials.h"

namespace tavro {
namespace {

using Clock = std::chrono::steady_clock;
using cli::Cli;
using commands::login_pairing;
using commands::run;
using session::Api;
using session::Credentials;
using std::chrono::milliseconds;

using Script = test::RawScript;
namespace cmd = cli::cmd;

// Serves connection i with scripts[i] (the last script for every later one). After its
// script a connection is closed, or held open and silent when `hold` is set.
struct ScriptServer : test::RawServer {
    ScriptServer(std::vector<Script> scripts, bool hold)
        : RawServer(std::move(scripts), {.hold = hold}) {}
};

// Every limit shortened for the life of the object: 30 s become `30 * factor` s.
struct ScaledLimits {
    explicit ScaledLimits(double factor) { http::scale_time_limits_for_tests(factor); }
    ~ScaledLimits() { http::scale_time_limits_for_tests(1.0); }
};

Script every(int times, int delay_ms, const std::string& bytes) {
    Script s;
    for (int i = 0; i < times; ++i) s.push_back({delay_ms, bytes});
    return s;
}

const std::string kOk =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n";
const std::string kRedirect =
    "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// With a 2-second limit per phase (30 s scaled by 1/15).
TEST(HttpTimeLimit, InterimRepliesAndRedirectsDoNotRestartTheResponseWait) {
    ScaledLimits scaled(1.0 / 15);
    struct Case {
        const char* name;
        std::vector<Script> scripts;
        bool hold;
    };
    const std::vector<Case> cases = {
        {"100 Continue repeated", {every(20, 600, "HTTP/1.1 100 Continue\r\n\r\n")}, true},
        {"103 Early Hints repeated",
         {every(20, 600, "HTTP/1.1 103 Early Hints\r\nLink: </app.css>; rel=preload\r\n\r\n")},
         true},
        {"one 100 Continue, then silence", {{{300, "HTTP/1.1 100 Continue\r\n\r\n"}}}, true},
        {"slow redirects",
         {{{700, kRedirect}},
          {{700, kRedirect}},
          {{700, kRedirect}},
          {{700, kRedirect}},
          {{700, kOk + "{\"a\":true}\n"}}},
         false},
    };
    for (const Case& c : cases) {
        ScriptServer server(c.scripts, c.hold);
        const auto start = Clock::now();
        auto r = Api{server.base(), "tok"}.get("/v1/x");
        const double took = seconds_since(start);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().code, Exit::Network) << c.name;
        EXPECT_EQ(r.error().message.rfind("request failed: ", 0), 0u)
            << c.name << ": " << r.error().message;
        EXPECT_GE(took, 1.9) << c.name;
        EXPECT_LT(took, 3.5) << c.name;
    }
}

// The final response's headers come 1.4 s after the start (after a redirect and a 100
// Continue), its body 1.5 s later: within the limit of each phase.
TEST(HttpTimeLimit, TheFinalResponseBodyGetsAPhaseOfItsOwn) {
    ScaledLimits scaled(1.0 / 15);
    ScriptServer server(
        {{{700, kRedirect}},
         {{300, "HTTP/1.1 100 Continue\r\n\r\n"}, {400, kOk + "{\"a\":"}, {1500, "true}\n"}}},
        false);
    auto r = Api{server.base(), "tok"}.get("/v1/x");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(*r, Json({{"a", true}}));

    // With one limit for the whole request the same reply is too late.
    ScriptServer again(
        {{{700, kRedirect}},
         {{300, "HTTP/1.1 100 Continue\r\n\r\n"}, {400, kOk + "{\"a\":"}, {1500, "true}\n"}}},
        false);
    http::Request req;
    req.url = again.base() + "/v1/x";
    req.single_deadline = true;
    auto single = http::send(req);
    ASSERT_FALSE(single.ok());
}

// Device pairing and logout: 30 s for the whole request (3 s here), body included.
TEST(HttpTimeLimit, PairingAndLogoutHaveOneLimitPerRequest) {
    ScaledLimits scaled(0.1);
    const std::string pair_body =
        R"({"pairingId":"p1","secret":"s1","verificationUrl":"https://v","interval":1,"expiresIn":60})";
    const std::string pair_head =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(pair_body.size()) + "\r\n\r\n";
    std::FILE* null = std::fopen("/dev/null", "w");
    Output out("login", true, null, null);
    {
        // The headers after 2 s, the body 2 s later: the time runs out in the body, which
        // then counts as broken.
        ScriptServer server({{{2000, pair_head}, {2000, pair_body}}}, false);
        test::VirtualClock clock;  // no real sleep between polls
        const auto start = Clock::now();
        auto r = login_pairing(out, server.base(), std::nullopt);
        EXPECT_LT(seconds_since(start), 4.0);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), CliError::failure("bad pairing response: operation timed out"));
    }
    {
        test::TempDir home;
        test::ScopedEnv env;
        env.set("HOME", home.path);
        ScriptServer server({{{2000, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"}}}, true);
        ASSERT_TRUE((Credentials{server.base(), "acct", "tok", "refresh-1"}).save().ok());
        const auto start = Clock::now();
        Output logout_out("logout", true, null, null);
        auto r = run(Cli{}, cmd::Logout{}, logout_out);
        const double took = seconds_since(start);
        EXPECT_TRUE(r.ok());
        EXPECT_LT(took, 4.5);  // two phases would end after 5 s
        EXPECT_FALSE(Credentials::load().has_value());
    }
    std::fclose(null);
}

}  // namespace
}  // namespace tavro
