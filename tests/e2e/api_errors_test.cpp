// The one mapping of API failures, seen from the command line: exit code and message
// of a command whose request the platform refuses.
#include <gtest/gtest.h>

#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::dump_compact;
using tavro::Json;

TEST_F(TavroTest, FailedRequestsEndWithTheMappedExitCode) {
    struct Case {
        int status;
        std::string body;
        int code;
        std::string slug;
        std::string message;
    };
    const Case cases[] = {
        {400, R"({"detail":"image is required"})", 2, "usage", "image is required"},
        {422, "not json", 2, "usage", "HTTP 422 Unprocessable Entity"},
        {401, R"({"detail":"token revoked"})", 3, "auth", "token revoked"},
        {403, "", 3, "auth", "HTTP 403 Forbidden"},
        {404, R"({"detail":7})", 4, "not_found", "HTTP 404 Not Found"},
        {409, R"({"detail":"busy"})", 5, "conflict", "busy"},
        {412, R"(["detail"])", 5, "conflict", "HTTP 412 Precondition Failed"},
        {429, R"({"detail":"slow down"})", 1, "failure", "slow down"},
        {500, "", 1, "failure", "HTTP 500 Internal Server Error"},
    };
    login();
    ASSERT_EQ(tavro({"init", "--name", "web", "--image", "nginx:1"}).code, 0);
    for (const auto& c : cases) {
        api.clear_requests();
        api.on_prefix("*", "/v1/projects/", Reply::json(c.status, c.body));
        auto r = tavro({"deploy", "--project", "p", "--json"});
        EXPECT_EQ(r.code, c.code) << c.status << " " << r.err;
        EXPECT_EQ(r.err, dump_compact(Json{{"command", "deploy"},
                                           {"error", {{"code", c.slug}, {"message", c.message}}},
                                           {"ok", false}}) +
                             "\n")
            << c.status;
        ASSERT_FALSE(api.requests().empty());
        EXPECT_EQ(api.requests()[0].header("Authorization"), "Bearer " + session_token);
    }
    auto r = tavro({"deploy", "--project", "p"});
    EXPECT_EQ(r.err, "error: HTTP 500 Internal Server Error\n");
}

TEST_F(TavroTest, CommandsConnectWithTheRightCredentials) {
    ASSERT_EQ(tavro({"init", "--name", "web", "--image", "nginx:1"}).code, 0);
    api.on_prefix("*", "/v1/projects/", Reply::json(409, R"({"detail":"stop here"})"));

    // Not logged in: nothing is sent.
    auto r = tavro({"deploy", "--project", "p"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "error: not logged in — run `tavro login` or set TAVRO_API_TOKEN\n");
    EXPECT_TRUE(api.requests().empty());

    // A service key wins over the saved login, and its base comes from --api.
    FakeApi other;
    other.on_prefix("*", "/v1/projects/", Reply::json(409, R"({"detail":"other"})"));
    write_credentials(home.path, tavro::session::Credentials{api.base(), "a", "not-a-jwt", "r"});
    r = tavro({"deploy", "--project", "p", "--api", other.base() + "/"},
              options({{"TAVRO_API_TOKEN", " key "}}));
    EXPECT_EQ(r.err, "error: other\n");
    EXPECT_TRUE(api.requests().empty());
    ASSERT_FALSE(other.requests().empty());
    EXPECT_EQ(other.requests()[0].header("Authorization"), "Bearer key");

    // The saved login ignores --api and refreshes first; a refused refresh is an auth error.
    api.on("POST", "/v1/auth/cli/refresh", Reply::json(401, R"({"detail":"revoked"})"));
    r = tavro({"deploy", "--project", "p", "--api", other.base()});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "error: refresh rejected (401 Unauthorized) — run `tavro login`\n");
    EXPECT_EQ(api.requests().size(), 1u);
}

TEST_F(TavroTest, SavedFilesWithTextAfterANulByte) {
    using namespace std::string_literals;
    ASSERT_EQ(tavro({"init", "--name", "web", "--image", "nginx:1"}).code, 0);
    api.on_prefix("*", "/v1/projects/", Reply::json(409, R"({"detail":"stop here"})"));

    // A credentials file that holds more than one record is no saved login.
    const tavro::session::Credentials saved{api.base(), account, make_jwt(unix_now() + 3600),
                                            refresh_token};
    write_file(credentials_path(home.path), credentials_text(saved) + "\0junk"s, 0600);
    auto r = tavro({"deploy", "--project", "p"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "error: not logged in — run `tavro login` or set TAVRO_API_TOKEN\n");
    EXPECT_TRUE(api.requests().empty());

    // A session token whose payload goes on after a NUL byte has no readable expiry: it
    // is refreshed first.
    const std::string payload = "{\"exp\":4102444800}\0junk"s;
    const std::string token = b64url(R"({"alg":"none"})") + "." + b64url(payload) + ".c2ln";
    write_credentials(home.path,
                      tavro::session::Credentials{api.base(), account, token, refresh_token});
    api.on("POST", "/v1/auth/cli/refresh", Reply::json(200, Json{{"token", "fresh.token.x"}}));
    r = tavro({"deploy", "--project", "p"});
    EXPECT_EQ(r.err, "error: stop here\n");
    ASSERT_EQ(api.count("POST", "/v1/auth/cli/refresh"), 1u);
    auto sent = api.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer fresh.token.x");
}

}  // namespace
