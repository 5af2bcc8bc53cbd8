/*
 * Checks the helpers that turn filters and scopes into log requests and that read replies back.
 * Each case pins an exact string or value, so the order of query parameters, percent-encoding,
 * which filters reach which request, and how HTTP statuses and reply codes map to exit codes are
 * all part of what is tested.
 */
#include <gtest/gtest.h>

#include "core/text.h"
#include "logs/page.h"
#include "logs/query.h"

namespace tavro::logs {
namespace {

// A trailing + asks for that level and above and yields only a minimum severity: warn and warning
// both give 13, and a bare + gives 9 like notice. Without the +, the name is passed on lowercased
// as an exact level.
TEST(LogLevel, ParseLevel) {
    using R = std::pair<std::optional<std::string>, std::optional<std::int64_t>>;
    EXPECT_EQ(parse_level("WARN+"), R(std::nullopt, 13));
    EXPECT_EQ(parse_level("Error"), R("error", std::nullopt));
    EXPECT_EQ(parse_level("warning+"), R(std::nullopt, 13));
    EXPECT_EQ(parse_level("notice+"), R(std::nullopt, 9));
    EXPECT_EQ(parse_level("+"), R(std::nullopt, 9));
    // Empty input is an exact empty level, not a minimum.
    EXPECT_EQ(parse_level(""), R("", std::nullopt));
    EXPECT_EQ(parse_level("CRIT+"), R(std::nullopt, 21));
    EXPECT_EQ(parse_level("ÉRROR"), R("Érror", std::nullopt));  // only ASCII letters are lowered
    EXPECT_EQ(severity_of("trace"), 1);
    EXPECT_EQ(severity_of("debug"), 5);
    EXPECT_EQ(severity_of("err"), 17);
    EXPECT_EQ(severity_of("fatal"), 21);
    EXPECT_EQ(severity_of("critical"), 21);
}

// Parameters come in a fixed order: scope, scopeId, the scope's target, excludeAudit, limit (200
// by default), then the filters. Values are percent-encoded, with space as %20 and & as %26.
TEST(LogRequests, QueryUrls) {
    Filters f;
    EXPECT_EQ(query_url(scope::App{"p1", "web"}, f),
              "/v1/logs?scope=app&scopeId=p1&app=web&excludeAudit=true&limit=200");
    EXPECT_EQ(query_url(scope::Resource{"p1", "pod-1"}, f),
              "/v1/logs?scope=project&scopeId=p1&resource=pod-1&excludeAudit=true&limit=200");
    EXPECT_EQ(query_url(scope::Project{"my shop&co"}, f),
              "/v1/logs?scope=project&scopeId=my%20shop%26co&excludeAudit=true&limit=200");
    EXPECT_EQ(query_url(scope::Platform{}, f),
              "/v1/logs?scope=platform&excludeAudit=true&limit=200");

    f.level = "error";
    f.q = "error & warn";
    f.cursor = "c/1";
    f.severity_min = 13;
    f.since_ns = -5;
    f.until_ns = 7;
    // limit is passed through as given, even when negative.
    f.limit = -1;
    EXPECT_EQ(
        query_url(scope::App{"p", "a"}, f),
        "/v1/"
        "logs?scope=app&scopeId=p&app=a&excludeAudit=true&limit=-1&level=error&q=error%20%26%20warn"
        "&cursor=c%2F1&severityMin=13&since=-5&until=7");

    Filters all;
    all.source = "s";
    // A stream that is set but empty still emits stream=, so whether a filter is set, not whether
    // it is empty, decides if it is included.
    all.stream = "";
    all.process = "web";
    all.instance = "2";
    all.component = "vmm";
    all.node_id = "n 1";
    EXPECT_EQ(
        query_url(scope::Platform{}, all),
        "/v1/"
        "logs?scope=platform&excludeAudit=true&limit=200&source=s&stream=&process=web&instance=2"
        "&component=vmm&nodeId=n%201");
}

// The bucket count 60 is sent in the limit parameter in place of the filter's limit; the cursor is
// kept.
TEST(LogRequests, StatsUrlSwapsLimitForBuckets) {
    Filters f;
    f.cursor = "abc";
    EXPECT_EQ(stats_url(scope::App{"p1", "web"}, f, 60),
              "/v1/logs/stats?scope=app&scopeId=p1&app=web&excludeAudit=true&limit=60&cursor=abc");
}

// Only the scope, the time bounds and the SQL text go into the body; limit and level are dropped.
// The scope key appears only for the platform, and other scopes are told apart by scopeId plus app
// or resource.
TEST(LogRequests, SqlBody) {
    Filters f;
    f.limit = 5;
    f.level = "error";
    EXPECT_EQ(dump_compact(sql_body(scope::Platform{}, f, "select 1")),
              R"({"scope":"platform","sql":"select 1"})");
    f.since_ns = 1;
    f.until_ns = 2;
    EXPECT_EQ(dump_compact(sql_body(scope::App{"p", "web"}, f, "select *")),
              R"({"app":"web","scopeId":"p","since":1,"sql":"select *","until":2})");
    EXPECT_EQ(dump_compact(sql_body(scope::Resource{"p", "r1"}, Filters{}, "x")),
              R"({"resource":"r1","scopeId":"p","sql":"x"})");
    EXPECT_EQ(dump_compact(sql_body(scope::Project{"p"}, Filters{}, "x")),
              R"({"scopeId":"p","sql":"x"})");
}

// 429 always maps to Budget. 403 and 400 map to Budget only with "quota_exceeded" or "scan_budget"
// as the code, and "QUOTA" does not count.
TEST(LogPage, ExitMapping) {
    EXPECT_EQ(exit_for(429, std::nullopt), Exit::Budget);
    EXPECT_EQ(exit_for(403, "quota_exceeded"), Exit::Budget);
    EXPECT_EQ(exit_for(400, "scan_budget"), Exit::Budget);
    EXPECT_EQ(exit_for(400, "QUOTA"), Exit::Usage);
    EXPECT_EQ(exit_for(422, std::nullopt), Exit::Usage);
    EXPECT_EQ(exit_for(401, std::nullopt), Exit::Auth);
    EXPECT_EQ(exit_for(403, std::nullopt), Exit::Auth);
    EXPECT_EQ(exit_for(404, std::nullopt), Exit::NotFound);
    EXPECT_EQ(exit_for(409, std::nullopt), Exit::Conflict);
    EXPECT_EQ(exit_for(412, std::nullopt), Exit::Conflict);
    EXPECT_EQ(exit_for(502, std::nullopt), Exit::Failure);
}

// The cursor value ends at &, > or a quote, and the first link with a cursor wins. An empty value
// is an empty cursor, distinct from having no cursor.
TEST(LogPage, LinkCursor) {
    EXPECT_EQ(link_cursor("</v1/logs?limit=200&cursor=abc>; rel=\"next\""), "abc");
    EXPECT_EQ(link_cursor("</v1/logs?cursor=abc>"), "abc");
    EXPECT_EQ(link_cursor("</v1/logs?cursor=abc&limit=200>"), "abc");
    EXPECT_EQ(link_cursor("</v1/logs?cursor=>"), "");
    EXPECT_EQ(link_cursor("<a?cursor=one\">, <b?cursor=two>"), "one");
    EXPECT_EQ(link_cursor("</v1/logs?limit=200>"), std::nullopt);
    // Tab and space pass; non-ASCII bytes and DEL do not.
    EXPECT_TRUE(visible_ascii("a\tb ~"));
    EXPECT_FALSE(visible_ascii("caf\xc3\xa9"));
    EXPECT_FALSE(visible_ascii("a\x7f"));
}

// partial() holds only for a boolean true in an object meta, or whenever a next cursor exists,
// even an empty one.
TEST(LogPage, PartialAndRows) {
    Page p;
    EXPECT_FALSE(p.partial());
    p.meta.emplace(Json::parse(R"({"partial":"true"})"));
    EXPECT_FALSE(p.partial());
    p.meta.emplace(Json::parse(R"({"segmentsListed":10,"partial":true})"));
    EXPECT_TRUE(p.partial());
    p.meta.emplace(Json::array({true}));
    EXPECT_FALSE(p.partial());
    p.next_cursor = "";
    EXPECT_TRUE(p.partial());

    // Rows come only from a body that is one top-level array, with white space allowed around it;
    // an object body, trailing text or an empty body gives no rows.
    EXPECT_EQ(rows_from_body("  [1, {\"a\":2}]\n").size(), 2u);
    EXPECT_TRUE(rows_from_body("[]").empty());
    EXPECT_TRUE(rows_from_body(R"({"rows":[1]})").empty());
    EXPECT_TRUE(rows_from_body("[1] x").empty());
    EXPECT_TRUE(rows_from_body("").empty());
    // Nesting far beyond any sane depth is read: one row, without fields.
    EXPECT_EQ(rows_from_body(std::string(100'000, '[') + std::string(100'000, ']')).size(), 1u);
}

}  // namespace
}  // namespace tavro::logs
