// The API client against a real HTTP server: requests as sent, and the one mapping of
// answers to results and exit codes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/harness.h"
#include "session/api.h"
#include "session/resolve.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Exit;
using tavro::Json;
using tavro::session::Api;

// A string detail in the body becomes the message, even when it is empty. Otherwise the message is
// "HTTP", the status and its reason, or "<unknown status code>" for a status with no known reason.
TEST(ApiClient, MapsEveryFailureStatusToItsExitCodeAndMessage) {
    struct Case {
        int status;
        std::string body;
        Exit code;
        std::string message;
    };
    const Case cases[] = {
        {400, R"({"detail":"bad name"})", Exit::Usage, "bad name"},
        {422, "", Exit::Usage, "HTTP 422 Unprocessable Entity"},
        {401, R"({"detail":"token expired"})", Exit::Auth, "token expired"},
        {403, "forbidden", Exit::Auth, "HTTP 403 Forbidden"},
        {404, R"({"detail":"no such app"})", Exit::NotFound, "no such app"},
        {404, "", Exit::NotFound, "HTTP 404 Not Found"},
        {404, R"({"detail":""})", Exit::NotFound, ""},
        {409, R"({"detail":"exists"})", Exit::Conflict, "exists"},
        {412, "[1]", Exit::Conflict, "HTTP 412 Precondition Failed"},
        {429, R"({"detail":"slow down"})", Exit::Failure, "slow down"},
        {500, R"({"detail":5})", Exit::Failure, "HTTP 500 Internal Server Error"},
        {502, R"({"error":"x"})", Exit::Failure, "HTTP 502 Bad Gateway"},
        {402, "", Exit::Failure, "HTTP 402 Payment Required"},
        {599, "", Exit::Failure, "HTTP 599 <unknown status code>"},
        {304, "", Exit::Failure, "HTTP 304 Not Modified"},
    };
    FakeApi fake;
    // One client serves every case; each fake.on call replaces the route's reply.
    Api api{fake.base(), "tok"};
    for (const auto& c : cases) {
        fake.on("GET", "/v1/x", Reply::json(c.status, c.body));
        auto r = api.get("/v1/x");
        ASSERT_FALSE(r.ok()) << c.status;
        EXPECT_EQ(r.error().code, c.code) << c.status;
        EXPECT_EQ(r.error().message, c.message) << c.status;
    }
}

TEST(ApiClient, SuccessBodies) {
    FakeApi fake;
    // Extra slashes at the end of the base still reach the routes.
    Api api{fake.base() + "//", "tok"};
    fake.on("GET", "/v1/empty", Reply::empty(204));
    fake.on("GET", "/v1/blank", Reply::text(200, " \n\t"));
    fake.on("GET", "/v1/obj", Reply::json(200, R"({"b":[1,2],"a":"x"})"));
    fake.on("GET", "/v1/bad", Reply::text(200, "secret-token-xyz not json"));
    EXPECT_EQ(*api.get("/v1/empty"), Json(nullptr));
    // A body that is empty or only white space reads as null.
    EXPECT_EQ(*api.get("/v1/blank"), Json(nullptr));
    // Key order in the reply does not affect equality.
    EXPECT_EQ(*api.get("/v1/obj"), Json::parse(R"({"a":"x","b":[1,2]})"));
    auto bad = api.get("/v1/bad");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, Exit::Failure);
    EXPECT_EQ(bad.error().message.rfind("bad response: ", 0), 0u) << bad.error().message;
    // The text of an unparsable body is kept out of the error message.
    EXPECT_EQ(bad.error().message.find("secret"), std::string::npos) << bad.error().message;
}

TEST(ApiClient, TextAfterANulByteMakesTheBodyInvalid) {
    FakeApi fake;
    Api api{fake.base(), "tok"};
    // The explicit length keeps the NUL byte and what follows it in the body.
    fake.on("GET", "/v1/nul", Reply::json(200, std::string("{\"a\":1}\0garbage", 15)));
    fake.on("GET", "/v1/nul-end", Reply::json(200, std::string("[1]\0", 4)));
    // Both bodies fail, whether or not text follows the NUL byte.
    for (const char* path : {"/v1/nul", "/v1/nul-end"}) {
        auto r = api.get(path);
        ASSERT_FALSE(r.ok()) << path;
        EXPECT_EQ(r.error().code, Exit::Failure) << path;
        EXPECT_EQ(r.error().message.rfind("bad response: ", 0), 0u) << r.error().message;
    }
}

// send_unread counts any 2xx as success without reading the body, so invalid JSON, a NUL byte or
// YAML all pass. Every other status maps as get does.
TEST(ApiClient, UnreadRepliesSucceedOnAny2xxAndMapEveryOtherStatus) {
    struct Case {
        int status;
        std::string body;
        std::optional<tavro::CliError> want;  // nothing: success
    };
    const Case cases[] = {
        {202, "accepted", std::nullopt},
        {200, "openapi: 3.1.0\ninfo:\n  title: x\n", std::nullopt},
        {204, "", std::nullopt},
        {200, std::string("{}\0x", 4), std::nullopt},
        {299, "[", std::nullopt},
        {404, R"({"detail":"no such app"})", tavro::CliError::not_found("no such app")},
        {409, "not json", tavro::CliError::make(Exit::Conflict, "HTTP 409 Conflict")},
        {500, R"({"detail":7})", tavro::CliError::failure("HTTP 500 Internal Server Error")},
    };
    FakeApi fake;
    Api api{fake.base(), "tok"};
    for (const auto& c : cases) {
        fake.on("DELETE", "/v1/x", Reply::json(c.status, c.body));
        auto r = api.send_unread("DELETE", "/v1/x");
        if (!c.want) {
            EXPECT_TRUE(r.ok()) << c.status << " " << r.error().message;
        } else {
            ASSERT_FALSE(r.ok()) << c.status;
            EXPECT_EQ(r.error(), *c.want) << c.status;
        }
    }
    // The request itself is the one send() makes.
    fake.on("POST", "/v1/y", Reply::json(201, "created"));
    ASSERT_TRUE(api.send_unread("POST", "/v1/y", Json{{"b", 1}, {"a", "x"}}).ok());
    auto posted = fake.requests("POST", "/v1/y");
    ASSERT_EQ(posted.size(), 1u);
    // The JSON body is sent compact with sorted keys.
    EXPECT_EQ(posted[0].body, R"({"a":"x","b":1})");
    EXPECT_EQ(posted[0].header("Content-Type"), "application/json");
    EXPECT_EQ(posted[0].header("Authorization"), "Bearer tok");
    auto deleted = fake.requests("DELETE", "/v1/x");
    ASSERT_FALSE(deleted.empty());
    EXPECT_EQ(deleted[0].body, "");
    // A call with no body sends neither a body nor a Content-Type header.
    EXPECT_EQ(deleted[0].header("Content-Type"), std::nullopt);

    // Nothing listens on port 1, so the failure is a network error rather than a status.
    auto down = Api{"http://127.0.0.1:1", "t"}.send_unread("GET", "/v1/openapi.json");
    ASSERT_FALSE(down.ok());
    EXPECT_EQ(down.error().code, Exit::Network);
}

// Bodies are text: invalid UTF-8 in a reply is replaced, in a result and in an error's
// detail alike, and a valid body comes through unchanged.
TEST(ApiClient, InvalidUtf8InBodiesIsReplaced) {
    FakeApi fake;
    Api api{fake.base(), "tok"};
    // "\xff" and "\xc3(" each give one replacement, while the valid "\xc3\xa9" stays.
    fake.on("GET", "/v1/ok", Reply::json(200, "{\"a\":\"caf\xc3\xa9 \xff\xc3(\"}"));
    fake.on("GET", "/v1/valid", Reply::json(200, "[\"\xe2\x82\xac\xf0\x9f\x98\x80\"]"));
    // A truncated sequence in the detail is replaced before it becomes the message.
    fake.on("GET", "/v1/gone", Reply::json(404, "{\"detail\":\"no \xe2\x82 app\"}"));
    EXPECT_EQ(*api.get("/v1/ok"), Json({{"a", "caf\xc3\xa9 \xEF\xBF\xBD\xEF\xBF\xBD("}}));
    EXPECT_EQ(*api.get("/v1/valid"), Json::array({"\xe2\x82\xac\xf0\x9f\x98\x80"}));
    auto gone = api.get("/v1/gone");
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().message, "no \xEF\xBF\xBD app");
}

TEST(ApiClient, SendsBearerTokenAndCompactJson) {
    FakeApi fake;
    Api api{fake.base(), "tok-1"};
    // The "*" method matches every method under the prefix.
    fake.on_prefix("*", "/v1/", Reply::json(200, "{}"));
    ASSERT_TRUE(api.post("/v1/p", Json{{"z", 1}, {"a", "é"}}).ok());
    ASSERT_TRUE(api.patch("/v1/q", Json::object()).ok());
    ASSERT_TRUE(api.send_unread("DELETE", "/v1/r").ok());
    ASSERT_TRUE(api.get("/v1/s?x=" + tavro::urlencode("a b")).ok());
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].method, "POST");
    // Keys go out sorted, and non-ASCII text is sent as raw UTF-8.
    EXPECT_EQ(reqs[0].body, "{\"a\":\"é\",\"z\":1}");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    EXPECT_EQ(reqs[1].method, "PATCH");
    EXPECT_EQ(reqs[1].body, "{}");
    EXPECT_EQ(reqs[2].method, "DELETE");
    EXPECT_EQ(reqs[2].body, "");
    // urlencode writes a space as %20.
    EXPECT_EQ(reqs[3].target, "/v1/s?x=a%20b");
    for (const auto& r : reqs) {
        EXPECT_EQ(r.header("Authorization"), "Bearer tok-1");
        // No User-Agent header is sent.
        EXPECT_EQ(r.header("User-Agent"), std::nullopt);
    }
}

TEST(ApiClient, UnsentRequestsAreNetworkFailures) {
    int closed_port;
    {
        FakeApi gone;
        closed_port = gone.port();
    }
    // An empty base, a bare slash and a closed port all fail before any answer and share the
    // "request failed: " prefix.
    for (std::string base :
         {std::string("/"), std::string(""), "http://127.0.0.1:" + std::to_string(closed_port)}) {
        auto r = Api{base, "t"}.get("/v1/orgs");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, Exit::Network) << base;
        EXPECT_EQ(r.error().message.rfind("request failed: ", 0), 0u) << r.error().message;
    }
}

TEST(AppIdByName, FirstMatchingNameDecides) {
    FakeApi fake;
    Api api{fake.base(), "t"};
    fake.on("GET", "/v1/projects/p%20q/apps",
            Reply::json(200, R"([{"spec":{"name":"other"},"metadata":{"id":"o"}},
                                {"spec":{"name":"web"},"metadata":{"id":"w1"}},
                                {"spec":{"name":"web"},"metadata":{"id":"w2"}},
                                {"spec":{"name":"noid"},"metadata":{"id":7}},
                                {"spec":{"name":"noid"},"metadata":{"id":"late"}}])"));
    // Of two apps named "web", the first listed wins.
    EXPECT_EQ(tavro::session::app_id_by_name(api, "p q", "web")->text(), "w1");
    auto noid = tavro::session::app_id_by_name(api, "p q", "noid");
    // Only the first "noid" is looked at. Its id is not a string, so the lookup fails even though
    // a later entry has a string id.
    EXPECT_EQ(noid.error(), tavro::CliError::not_found("app 'noid' not found in project p q"));
    // Names match case-sensitively.
    EXPECT_EQ(tavro::session::app_id_by_name(api, "p q", "Web").error().code, Exit::NotFound);
    fake.on("GET", "/v1/projects/obj/apps", Reply::json(200, R"({"spec":{"name":"web"}})"));
    // A reply that is an object, not an array, finds nothing.
    EXPECT_EQ(tavro::session::app_id_by_name(api, "obj", "web").error().code, Exit::NotFound);
    fake.on("GET", "/v1/projects/gone/apps", Reply::json(403, R"({"detail":"no access"})"));
    // An error status from the listing passes through unchanged as the lookup's error.
    EXPECT_EQ(tavro::session::app_id_by_name(api, "gone", "web").error(),
              tavro::CliError::auth("no access"));
}

}  // namespace
