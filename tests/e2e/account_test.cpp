// `tavro whoami` and `tavro logout` against the fake API.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;
using tavro::session::Credentials;

const std::string kNotLoggedIn =
    "error: not logged in — run `tavro login` or set TAVRO_API_TOKEN\n";

class Account : public TavroTest {};

// whoami with a service key answers from local state only and reports the key, whatever saved
// login exists.
TEST_F(Account, WhoamiWithAServiceKey) {
    login();
    auto r = tavro({"whoami", "--api", "https://flag/"}, options({{"TAVRO_API_TOKEN", "k"}}));
    EXPECT_EQ(r.code, 0);
    // The trailing slash of --api is dropped in the base shown.
    EXPECT_EQ(r.out, "Account:  service-account key (TAVRO_API_TOKEN)\nAPI:      https://flag\n");
    // Without --api, the default base is reported.
    r = tavro({"whoami", "--json"}, options({{"TAVRO_API_TOKEN", "k"}}));
    EXPECT_EQ(r.out, R"({"command":"whoami","data":{"api":")" TAVRO_DEFAULT_API_BASE
                     R"(","mode":"service-account-key"},"ok":true})"
                     "\n");
    // A saved file holding only a session token counts as a key too.
    write_credentials(home.path, Credentials{"https://saved", "", "key", ""});
    // With no environment key, the saved base appears instead.
    r = tavro({"whoami"});
    EXPECT_EQ(r.out, "Account:  service-account key (TAVRO_API_TOKEN)\nAPI:      https://saved\n");
    // No request is made for any of the three runs.
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(Account, WhoamiWithASavedSession) {
    // The account name is sent padded with spaces and appears trimmed, followed by the account id.
    api.on("GET", "/v1/me", Reply::json(200, R"({"username":"  dana  "})"));
    // 3030 seconds shows as 50m, so minutes are rounded down.
    save_session(make_jwt(unix_now() + 3030));  // 50 minutes and some seconds
    auto r = tavro({"whoami"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Account:  dana  (acct-test-1)\nAPI:      " + api.base() +
                         "\nSession:  valid for 50m (auto-refreshes)\n");
    ASSERT_EQ(api.requests().size(), 1u);
    // The saved session token is used as the bearer.
    EXPECT_EQ(api.requests()[0].header("Authorization"), "Bearer " + session_token);
}

TEST_F(Account, WhoamiReportsTheSessionAsResolved) {
    const std::string fresh = make_jwt(unix_now() + 3600);
    api.on("POST", "/v1/auth/cli/refresh", Reply::json(200, Json{{"token", fresh}}));
    api.on("GET", "/v1/me", Reply::json(200, R"({"displayName":" "})"));
    struct Case {
        std::int64_t offset;  // exp - now, or 0 for a token that is not a JWT
        std::string line;
        Json expires;
    };
    // 59 seconds rounds down to 0m; a past expiry reads as expired; a token that is not a JWT has
    // no known expiry.
    const Case cases[] = {
        {59, "Session:  valid for 0m (auto-refreshes)", 59},
        {-10, "Session:  expired (will refresh on next use)", -10},
        {0, "Session:  unknown", nullptr},
    };
    for (const auto& c : cases) {
        // Starting at a second boundary keeps the second count from ticking over during the run.
        align_to_second();
        save_session(c.offset ? make_jwt(unix_now() + c.offset) : "opaque");
        auto r = tavro({"whoami"});
        EXPECT_EQ(r.out, "Account:  acct-test-1  (acct-test-1)\nAPI:      " + api.base() + "\n" +
                             c.line + "\n");
        // Each run refreshes and saves the fresh token, so the session is saved again before the
        // --json run.
        EXPECT_EQ(saved_credentials()->session_token, fresh);  // connecting refreshed it
        align_to_second();
        const std::int64_t saved_at = unix_now();
        save_session(c.offset ? make_jwt(saved_at + c.offset) : "opaque");
        r = tavro({"whoami", "--json"});
        // The whole seconds the run took, which a busy machine may make more than none.
        const std::int64_t took = unix_now() - saved_at;
        auto env = Json::parse(r.out, nullptr, false);
        const Json& expires = env["data"]["expires_in_secs"];
        // When no whole second has passed, the reported seconds match exactly; otherwise they must
        // lie between offset minus the seconds taken and offset.
        if (c.expires.is_null() || took == 0) {
            EXPECT_EQ(expires, c.expires) << r.out;
        } else {
            ASSERT_TRUE(expires.is_number_integer()) << r.out;
            EXPECT_LE(expires.get<std::int64_t>(), c.offset) << r.out;
            EXPECT_GE(expires.get<std::int64_t>(), c.offset - took) << r.out;
        }
    }
}

// The port of a server that has already stopped refuses connections, so whoami has to answer
// offline.
TEST_F(Account, WhoamiWithoutAReachablePlatform) {
    int closed;
    {
        FakeApi gone;
        closed = gone.port();
    }
    save_session(make_jwt(unix_now() + 3600), "http://127.0.0.1:" + std::to_string(closed));
    auto r = tavro({"whoami", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    auto env = Json::parse(r.out, nullptr, false);
    // Offline, the label is null while the account and session state still come from the saved
    // file.
    EXPECT_EQ(env["data"]["label"], Json(nullptr));
    EXPECT_EQ(env["data"]["account"], "acct-test-1");
    EXPECT_EQ(env["data"]["mode"], "session");
    EXPECT_EQ(env["data"]["session"], "valid");
    r = tavro({"whoami"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Account:  acct-test-1");
}

TEST_F(Account, WhoamiNotLoggedIn) {
    auto r = tavro({"whoami"});
    // Exit code 3 is the auth error, and nothing goes to standard output.
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kNotLoggedIn);
    // A token of only white space counts as unset.
    r = tavro({"whoami", "--json"}, options({{"TAVRO_API_TOKEN", "\t"}}));
    EXPECT_EQ(
        r.err,
        R"({"command":"whoami","error":{"code":"auth","message":"not logged in — run `tavro login` or set TAVRO_API_TOKEN"},"ok":false})"
        "\n");
}

TEST_F(Account, LogoutRevokesAndDeletes) {
    // The revoke answers 500, yet logout still succeeds and deletes the file.
    api.on("POST", "/v1/auth/cli/logout", Reply::json(500, "{}"));
    save_session(make_jwt(unix_now() + 3600), api.base() + "/");
    auto r = tavro({"logout"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Logged out.\n");
    EXPECT_FALSE(file_exists(credentials_path(home.path)));
    auto reqs = api.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/v1/auth/cli/logout");
    EXPECT_EQ(reqs[0].body, R"({"refresh_token":"refresh-test-1"})");
    // The revoke carries the refresh token in its body and sends no Authorization header.
    EXPECT_EQ(reqs[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
}

TEST_F(Account, LogoutWithoutALoginToRevoke) {
    auto r = tavro({"logout", "--json"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, R"({"command":"logout","data":{"logged_out":true},"ok":true})"
                     "\n");
    // A saved file with no refresh token has nothing to revoke; it is still deleted, and so is an
    // unreadable one.
    write_credentials(home.path, Credentials{api.base(), "", "key", ""});
    EXPECT_EQ(tavro({"logout"}).code, 0);
    EXPECT_FALSE(file_exists(credentials_path(home.path)));
    write_file(credentials_path(home.path), "broken");
    EXPECT_EQ(tavro({"logout"}).out, "✓ Logged out.\n");
    EXPECT_FALSE(file_exists(credentials_path(home.path)));
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(Account, LogoutIgnoresTheServiceKey) {
    login();
    auto r = tavro({"logout"}, options({{"TAVRO_API_TOKEN", "k"}}));
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(file_exists(credentials_path(home.path)));
    // A service key in the environment does not stop the saved login from being revoked.
    EXPECT_EQ(api.count("POST", "/v1/auth/cli/logout"), 1u);
    r = tavro({"whoami"}, options({{"TAVRO_API_TOKEN", "k"}}));
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Account:  service-account key (TAVRO_API_TOKEN)");
}

TEST_F(Account, LogoutFailures) {
    RunOptions no_home = options({{"HOME", std::nullopt}});
    auto r = run_tavro({"logout"}, [&] {
        RunOptions o = no_home;
        // Clearing the harness home as well as HOME leaves no home directory to find.
        o.home.reset();
        return o;
    }());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: could not clear credentials: HOME not set\n");
    // A non-empty directory at the credentials path makes removal fail.
    std::filesystem::create_directories(credentials_path(home.path) + "/x");
    r = tavro({"logout"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("error: could not clear credentials: ", 0), 0u) << r.err;
}

}  // namespace
