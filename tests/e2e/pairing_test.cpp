// Device pairing against the fake API, on a virtual clock: the wait's clamps and every
// way out of it, without real sleeps.
#include <gtest/gtest.h>

#include "commands/account/account.h"
#include "harness/harness.h"
#include "harness/virtual_clock.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::CliError;
using tavro::Exit;
using tavro::Json;

class Pairing : public ::testing::Test {
  protected:
    // The sleeps so far, in seconds.
    std::vector<std::int64_t> sleeps() const {
        std::vector<std::int64_t> secs;
        for (auto d : clock.sleeps)
            secs.push_back(std::chrono::duration_cast<std::chrono::seconds>(d).count());
        return secs;
    }
    void pair_reply(const std::string& body) {
        api.on("POST", "/v1/auth/cli/pair", Reply::json(200, body));
    }
    void pair(std::int64_t interval, std::int64_t expires) {
        pair_reply(Json{
            {"pairingId", "p-1"},
            {"secret", "s3cret"},
            {"verificationUrl", "https://verify/x"},
            {"interval", interval},
            {"expiresIn",
             expires}}.dump());
    }
    tavro::Result<void> run(bool json = false, tavro::cli::OptText email = std::nullopt) {
        tavro::Output o("login", json, streams.out, streams.err);
        return tavro::commands::login_pairing(o, api.base(), email);
    }
    std::string out() { return streams.out_text(); }

    TempDir home;
    InProcessEnv env{home.path};
    FakeApi api;
    Captured streams;
    // Virtual time: the real monotonic clock plus every sleep requested so far.
    struct : VirtualClock {
        MonoTime monotonic() override { return std::chrono::steady_clock::now() + elapsed; }
    } clock;
};

const Reply kPending = Reply::json(200, R"({"status":"pending"})");

TEST_F(Pairing, CompletesAndSavesTheLogin) {
    pair(2, 600);
    api.on("POST", "/v1/auth/cli/claim",
           {kPending, Reply::empty(500), Reply::json(404, "{}"),
            Reply::json(200, R"({"status":"READY"})"),
            Reply::json(200,
                        R"({"status":"ready","token":"tk","refresh":"rf","account":"ac","x":1})")});
    api.on("GET", "/v1/me", Reply::json(200, R"({"displayName":"Dana"})"));
    ASSERT_TRUE(run(false, std::string("d@x.io")).ok());
    EXPECT_EQ(sleeps(), (std::vector<std::int64_t>{2, 2, 2, 2, 2}));
    EXPECT_EQ(out(),
              "To sign in, open this URL in a browser on any device:\n\n  https://verify/x\n\n"
              "Waiting for you to finish signing in… (Ctrl-C to cancel)\n✓ Logged in as Dana.\n");
    auto reqs = api.requests();
    ASSERT_EQ(reqs.size(), 7u);
    EXPECT_EQ(reqs[0].body, R"({"login_hint":"d@x.io"})");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    EXPECT_EQ(reqs[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(reqs[1].body, R"({"pairing_id":"p-1","secret":"s3cret"})");
    EXPECT_EQ(reqs[6].header("Authorization"), "Bearer tk");
    EXPECT_EQ(read_file(credentials_path(home.path)),
              credentials_text(tavro::session::Credentials{api.base(), "ac", "tk", "rf"}));
}

TEST_F(Pairing, JsonModeWritesOnlyTheEnvelope) {
    pair(1, 60);
    api.on("POST", "/v1/auth/cli/claim", Reply::json(200, R"(["ready","tk","rf","ac"])"));
    ASSERT_TRUE(run(true).ok());
    EXPECT_EQ(out(), R"({"command":"login","data":{"account":"ac","api":")" + api.base() +
                         R"(","label":"ac"},"ok":true})"
                         "\n");
    EXPECT_EQ(api.only("POST", "/v1/auth/cli/pair").body, R"({"login_hint":null})");
}

// The address the user is asked to open and the account's label are the platform's
// texts: an escape sequence or a direction mark in them is shown escaped, so that the
// address cannot pass for another one.
TEST_F(Pairing, ThePlatformsTextsAreShownEscaped) {
    pair_reply(R"({"pairingId":"p-1","secret":"s","interval":1,"expiresIn":60,)"
               R"("verificationUrl":"https://v.example/p1\u001b[31mred\u001b[0m\u202e\u0085"})");
    api.on("POST", "/v1/auth/cli/claim",
           Reply::json(200, R"({"status":"ready","token":"tk","refresh":"rf","account":"ac"})"));
    api.on("GET", "/v1/me", Reply::json(200, R"({"displayName":"Dana\u200f\u001b]0;x\u0007"})"));
    ASSERT_TRUE(run().ok());
    EXPECT_EQ(out(),
              "To sign in, open this URL in a browser on any device:\n\n"
              "  https://v.example/p1\\u{1b}[31mred\\u{1b}[0m\\u{202e}\\u{85}\n\n"
              "Waiting for you to finish signing in… (Ctrl-C to cancel)\n"
              "✓ Logged in as Dana\\u{200f}\\u{1b}]0;x\\u{7}.\n");
}

TEST_F(Pairing, IntervalAndLifetimeAreClamped) {
    struct Case {
        std::int64_t interval, expires, step;
        std::size_t polls;
    };
    const Case cases[] = {
        {0, 30, 1, 29},        // at least one second; polls at 1..29 s
        {-5, 5, 1, 29},        // lifetime at least 30 s
        {60, 30, 10, 2},       // at most ten seconds: polls at 10 and 20 s, time-out at 30 s
        {10, 86400, 10, 179},  // lifetime at most 1800 s
    };
    for (const auto& c : cases) {
        api.clear_requests();
        clock.sleeps.clear();
        pair(c.interval, c.expires);
        api.on("POST", "/v1/auth/cli/claim", kPending);
        auto r = run();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), CliError::auth("login timed out — run `tavro login` again"));
        EXPECT_EQ(api.count("POST", "/v1/auth/cli/claim"), c.polls)
            << c.interval << " " << c.expires;
        EXPECT_EQ(sleeps().size(), c.polls + 1);
        for (auto s : sleeps()) EXPECT_EQ(s, c.step);
    }
}

TEST_F(Pairing, EndsOnTheDocumentedFailures) {
    struct Case {
        std::string pair_body;
        int pair_status;
        std::vector<Reply> claims;
        Exit code;
        std::string message;  // a prefix
    };
    const std::string ok_pair =
        R"({"pairingId":"p","secret":"s","verificationUrl":"u","interval":1,"expiresIn":60})";
    const std::vector<Case> cases = {
        {ok_pair,
         200,
         {kPending, Reply::empty(410)},
         Exit::Auth,
         "login expired — run `tavro login` again"},
        {ok_pair, 200, {Reply::text(200, "tok-xyz")}, Exit::Failure, "bad claim response: "},
        {ok_pair,
         200,
         {Reply::json(200, R"({"status":5})")},
         Exit::Failure,
         "bad claim response: "},
        {ok_pair,
         200,
         {Reply::json(200, R"({"status":"ready","token":"t","refresh":"r"})")},
         Exit::Failure,
         "server returned an incomplete login result"},
        {ok_pair,
         200,
         {Reply::json(200, R"({"status":"ready","token":"t","refresh":null,"account":"a"})")},
         Exit::Failure,
         "server returned an incomplete login result"},
        {R"({"pairingId":"p","secret":"s","verificationUrl":"u","interval":2.5,"expiresIn":60})",
         200,
         {},
         Exit::Failure,
         "bad pairing response: "},
        {R"({"pairingId":"p","secret":"s","secret":"t","verificationUrl":"u","interval":2,"expiresIn":60})",
         200,
         {},
         Exit::Failure,
         "bad pairing response: "},
        {R"({"pairingId":"p"})", 200, {}, Exit::Failure, "bad pairing response: "},
        {"{}", 404, {}, Exit::Network, "could not start remote login: "},
        {"{}", 503, {}, Exit::Network, "could not start remote login: "},
    };
    for (const auto& c : cases) {
        api.on("POST", "/v1/auth/cli/pair", Reply::json(c.pair_status, c.pair_body));
        api.on("POST", "/v1/auth/cli/claim",
               c.claims.empty() ? std::vector<Reply>{kPending} : c.claims);
        auto r = run();
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.error().code, c.code) << c.message;
        EXPECT_EQ(r.error().message.rfind(c.message, 0), 0u) << r.error().message;
        EXPECT_EQ(r.error().message.find("xyz"), std::string::npos);
        EXPECT_FALSE(file_exists(credentials_path(home.path)));
    }
    // An unreachable platform.
    int closed;
    {
        FakeApi gone;
        closed = gone.port();
    }
    tavro::Output o("login", false, streams.out, streams.err);
    auto r = tavro::commands::login_pairing(o, "http://127.0.0.1:" + std::to_string(closed),
                                            std::nullopt);
    EXPECT_EQ(r.error().code, Exit::Network);
}

}  // namespace
