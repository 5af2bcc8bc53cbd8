// The log page request against a real HTTP server: URL, headers, rows and failures.
#include <gtest/gtest.h>

#include "harness/harness.h"
#include "logs/page.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Exit;
using tavro::Json;
using tavro::logs::get_log_page;
using tavro::session::Api;

// The target is sent exactly as given after the Api base, with a bearer token. The rows, the next
// cursor from the Link header and the meta header are parsed from the one response.
TEST(LogPageFetch, UrlAuthorizationRowsAndHeaders) {
    FakeApi fake;
    // The base ends in "/", yet the recorded target below has no doubled slash.
    Api api{fake.base() + "/", "tok-1"};
    // The second row is a number, not an object, and comes back as "{}".
    fake.on(
        "GET", "/v1/logs",
        Reply::json(200, R"( [{"level":1,"id":"x","other":true}, 2] )")
            .with_header("Link", "</v1/logs?cursor=abc>")
            .with_header(
                "X-Tavro-Log-Meta",
                R"({"segmentsListed":10,"segmentsFetched":4,"bytesScanned":2048,"partial":true})"));
    auto page = get_log_page(api, "/v1/logs?scope=platform&limit=2");
    ASSERT_TRUE(page.ok()) << page.error().message;
    // Of each row only the members the program reads are kept.
    EXPECT_EQ(page->rows.texts(), (std::vector<std::string>{R"({"id":"x","level":1})", "{}"}));
    // The cursor is the value of the cursor parameter in the Link target.
    EXPECT_EQ(page->next_cursor, "abc");
    EXPECT_EQ((**page->meta)["segmentsFetched"], 4);
    // partial() follows the meta member "partial":true.
    EXPECT_TRUE(page->partial());
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].target, "/v1/logs?scope=platform&limit=2");
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer tok-1");
}

// Each case is a reply that does not fail the fetch: a body that is not an array, a 204, trailing
// text, or a body 5000 arrays deep all succeed. A Link with no cursor gives none, while "cursor="
// gives an empty one. Meta that is not JSON, or that has a member of the wrong type, is dropped; a
// bare number is kept.
TEST(LogPageFetch, OddSuccessBodiesAndHeaders) {
    FakeApi fake;
    Api api{fake.base(), "t"};
    struct Case {
        Reply reply;
        std::size_t rows;
        bool cursor, meta;
    } cases[] = {
        {Reply::json(200, "[]"), 0, false, false},
        {Reply::json(200, R"({"rows":[1]})"), 0, false, false},
        {Reply::empty(204), 0, false, false},
        {Reply::json(200, "[1] trailing"), 0, false, false},
        {Reply::json(200, std::string(5000, '[') + std::string(5000, ']')), 1, false, false},
        {Reply::json(200, "[1]").with_header("x-tavro-log-meta", "not-json"), 1, false, false},
        {Reply::json(200, "[1]")
             .with_header("x-tavro-log-meta", "{\"segmentsListed\":\"\xc3\xa9\"}"),
         1, false, false},
        {Reply::json(200, "[1]").with_header("x-tavro-log-meta", "7"), 1, false, true},
        {Reply::json(200, "[1]").with_header("link", "<x?limit=1>"), 1, false, false},
        {Reply::json(200, "[1]").with_header("link", "<x?cursor=>"), 1, true, false},
    };
    for (const auto& c : cases) {
        fake.on("GET", "/v1/logs", c.reply);
        auto page = get_log_page(api, "/v1/logs?x=1");
        ASSERT_TRUE(page.ok()) << c.reply.body;
        EXPECT_EQ(page->rows.size(), c.rows) << c.reply.body;
        EXPECT_EQ(page->next_cursor.has_value(), c.cursor) << c.reply.body;
        EXPECT_EQ(page->meta.has_value(), c.meta) << c.reply.body;
    }
}

// 429 and quota_exceeded map to Budget. The message is a string detail when there is one,
// otherwise the status line; a non-string code gives Usage. Unknown statuses read "<unknown status
// code>".
TEST(LogPageFetch, FailureMapping) {
    FakeApi fake;
    Api api{fake.base(), "t"};
    struct Case {
        Reply reply;
        Exit code;
        std::string message;
    } cases[] = {
        {Reply::json(429, R"({"detail":"slow down"})"), Exit::Budget, "slow down"},
        {Reply::text(429, "x"), Exit::Budget, "HTTP 429 Too Many Requests"},
        {Reply::json(403, R"({"code":"quota_exceeded","detail":"scan quota used up"})"),
         Exit::Budget, "scan quota used up"},
        {Reply::json(400, R"({"code":"log_budget"})"), Exit::Budget, "HTTP 400 Bad Request"},
        {Reply::json(400, R"({"code":5})"), Exit::Usage, "HTTP 400 Bad Request"},
        {Reply::json(401, "{}"), Exit::Auth, "HTTP 401 Unauthorized"},
        {Reply::json(404, R"({"detail":5})"), Exit::NotFound, "HTTP 404 Not Found"},
        {Reply::json(412, "{}"), Exit::Conflict, "HTTP 412 Precondition Failed"},
        {Reply::text(502, "<html>"), Exit::Failure, "HTTP 502 Bad Gateway"},
        {Reply::empty(599), Exit::Failure, "HTTP 599 <unknown status code>"},
    };
    for (const auto& c : cases) {
        fake.on("GET", "/v1/logs", c.reply);
        auto page = get_log_page(api, "/v1/logs?x=1");
        ASSERT_FALSE(page.ok()) << c.message;
        EXPECT_EQ(page.error().code, c.code) << c.message;
        EXPECT_EQ(page.error().message, c.message);
    }
    // A base that cannot be connected to gives Network, and a message beginning "request failed:
    // ".
    Api nowhere{"http://127.0.0.1:1", "t"};
    auto page = get_log_page(nowhere, "/v1/logs");
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error().code, Exit::Network);
    EXPECT_EQ(page.error().message.rfind("request failed: ", 0), 0u);
}

}  // namespace
