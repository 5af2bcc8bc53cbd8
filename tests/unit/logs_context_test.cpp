/*
 * Drives fetch_context through a fake fetcher to pin down how log context is gathered around
 * search hits. A hit is an object row, among the first twenty rows, with a string resourceId and
 * an integral createdAt. Each hit costs one request for the window createdAt-span to
 * createdAt+span, scoped to its resource (or, on the platform, its node) and stripped of the
 * search filters. The windows' rows are merged so that the first arrival of an id wins, newest
 * first. The result's meta is the first meta a window returns, with partial taken from the hit
 * page. FakeFetch records each path and replays prepared pages in request order, so the tests
 * check both the requests made and the merged page.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "logs/context.h"

namespace tavro::logs {
namespace {

Json J(const std::string& text) {
    return Json::parse(text);
}

// A well-formed hit: hit(3) is {"id":"h3","resourceId":"r1","createdAt":1003,"nodeId":"n3"}, so
// with span 1 its window is since=1002&until=1004.
Json hit(int i, const char* resource = "r1") {
    return J(fmt::format(R"({{"id":"h{}","resourceId":"{}","createdAt":{},"nodeId":"n{}"}})", i,
                         resource, 1000 + i, i));
}

// Records the requested paths and answers each with the next prepared page.
struct FakeFetch {
    // Every path asked for, in order; tests read it to count requests and to check their query
    // strings.
    std::vector<std::string> paths;
    // Answers are handed out by position: the n-th request gets answers[n-1], moved out so each is
    // used once, and requests past the end get an empty Page.
    std::vector<Result<Page>> answers;
    Result<Page> operator()(std::string_view path) {
        paths.emplace_back(path);
        // paths.size() is already the 1-based number of this request, hence the -1 index.
        if (paths.size() <= answers.size()) return std::move(answers[paths.size() - 1]);
        return Page{};
    }
    // The returned function holds this pointer, so the FakeFetch must outlive every fetch_context
    // call it is passed to.
    PageFetch fn() {
        return [this](std::string_view p) { return (*this)(p); };
    }
};

// Rows are stored as compact JSON text, the form a page reply carries; meta is set only when
// given.
Page rows_page(const std::vector<Json>& rows, std::optional<Json> meta = std::nullopt) {
    Page p;
    for (const Json& r : rows) p.rows.push_back(dump_compact(r));
    if (meta) p.meta.emplace(std::move(*meta));
    return p;
}

// None of these rows is a hit: the first lacks createdAt, the second resourceId, the third is not
// an object, and 1.5 is not an integral time. With no hits nothing is fetched, and partial mirrors
// the hit page.
TEST(LogContext, NoHitsMakesNoRequest) {
    FakeFetch fake;
    Page hits = rows_page({J(R"({"resourceId":"r"})"), J(R"({"createdAt":5})"), J("[1]"),
                           J(R"({"resourceId":"r","createdAt":1.5})")});
    auto r = fetch_context(fake.fn(), scope::App{"shop", "web"}, hits, 10, Filters{});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(fake.paths.empty());
    EXPECT_TRUE(r->rows.empty());
    EXPECT_EQ(dump_compact(*r->meta), R"({"partial":false})");
    // The merged page carries no cursor of its own.
    EXPECT_FALSE(r->next_cursor);
    // A set next_cursor marks the hit list as cut short, which alone makes the result partial.
    hits.next_cursor = "c";
    EXPECT_EQ(dump_compact(
                  *fetch_context(fake.fn(), scope::App{"shop", "web"}, hits, 10, Filters{})->meta),
              R"({"partial":true})");
}

// Worked numbers: span 30 around createdAt 1000 gives since=970&until=1030. The app scope becomes
// project scope on the hit's resource, with its space percent-encoded; q, level and process are
// dropped, and only the limit of 50 carries over.
TEST(LogContext, WindowsAreScopedToTheHitsResourceWithoutTheSearchFilters) {
    FakeFetch fake;
    Filters base;
    base.limit = 50;
    base.q = "timeout";
    base.level = "error";
    base.process = "web";
    Page hits = rows_page({J(R"({"resourceId":"r 1","createdAt":1000})")});
    ASSERT_TRUE(fetch_context(fake.fn(), scope::App{"shop", "web"}, hits, 30, base).ok());
    ASSERT_EQ(fake.paths.size(), 1u);
    EXPECT_EQ(fake.paths[0],
              "/v1/"
              "logs?scope=project&scopeId=shop&resource=r%201&excludeAudit=true&limit=50&since=970&"
              "until=1030");

    fake.paths.clear();
    // On the platform scope a hit is narrowed by its nodeId instead of a resource: hit(1) at 1001
    // with span 2 gives nodeId=n1&since=999&until=1003, while the second row, which has no nodeId,
    // gets the bare window since=5&until=9.
    Page platform_hits = rows_page({hit(1), J(R"({"resourceId":"r","createdAt":7})")});
    ASSERT_TRUE(fetch_context(fake.fn(), scope::Platform{}, platform_hits, 2, Filters{}).ok());
    ASSERT_EQ(fake.paths.size(), 2u);
    EXPECT_EQ(fake.paths[0],
              "/v1/logs?scope=platform&excludeAudit=true&limit=200&nodeId=n1&since=999&until=1003");
    EXPECT_EQ(fake.paths[1], "/v1/logs?scope=platform&excludeAudit=true&limit=200&since=5&until=9");
}

// Only the first twenty rows are looked at. hit(19) is the last one fetched, its window starting
// at 1019-1=1018, and the five hits past it make the result partial.
TEST(LogContext, AtMostTwentyHits) {
    std::vector<Json> rows;
    for (int i = 0; i < 25; ++i) rows.push_back(hit(i));
    FakeFetch fake;
    auto r = fetch_context(fake.fn(), scope::Project{"p"}, rows_page(rows), 1, Filters{});
    EXPECT_EQ(fake.paths.size(), 20u);
    EXPECT_NE(fake.paths[19].find("since=1018"), std::string::npos);
    EXPECT_EQ(dump_compact(*r->meta), R"({"partial":true})");

    // Positions 20 to 24 are no hits: not partial.
    for (int i = 20; i < 25; ++i) rows[static_cast<std::size_t>(i)] = J(R"({"message":"x"})");
    FakeFetch fake2;
    // Twenty requests again, but no hit was left out, so partial stays false.
    r = fetch_context(fake2.fn(), scope::Project{"p"}, rows_page(rows), 1, Filters{});
    EXPECT_EQ(fake2.paths.size(), 20u);
    EXPECT_EQ(dump_compact(*r->meta), R"({"partial":false})");

    // The first hit is the 21st row: no request, partial.
    std::vector<Json> late(20, J(R"({"resourceId":"r"})"));
    // This hit sits at position 20, past the twenty rows read, so it is never fetched, yet it
    // still makes the result partial.
    late.push_back(hit(0));
    FakeFetch fake3;
    r = fetch_context(fake3.fn(), scope::Project{"p"}, rows_page(late), 1, Filters{});
    EXPECT_TRUE(fake3.paths.empty());
    EXPECT_EQ(dump_compact(*r->meta), R"({"partial":true})");
}

// The first answer's "a" (message 1) beats the second's, because the first arrival of an id wins.
// Rows without an id are never merged away. Equal times keep their arrival order (b, traceId 1,
// traceId 2), and zero and negative times sort last. Keys come out sorted, so texts are compared
// in canonical form.
TEST(LogContext, MergesWithoutDuplicatesNewestFirst) {
    FakeFetch fake;
    fake.answers.push_back(
        rows_page({J(R"({"id":"a","createdAt":3,"message":1})"), J(R"({"id":"b","createdAt":2})"),
                   J(R"({"createdAt":2,"traceId":1})")}));
    fake.answers.push_back(
        rows_page({J(R"({"id":"a","createdAt":3,"message":2})"), J(R"({"id":"c","createdAt":4})"),
                   J(R"({"createdAt":2,"traceId":2})"), J(R"({"id":"z","createdAt":1.5})"),
                   J(R"({"id":"neg","createdAt":-1})"), J(R"({"id":"zero","createdAt":0})")},
                  J(R"({"segmentsListed":4,"partial":true})")));
    // This meta arrives after the second window's and is ignored; only the first meta seen is
    // kept.
    fake.answers.push_back(rows_page({}, J(R"({"segmentsListed":99})")));
    Page hits = rows_page({hit(1), hit(2), hit(3)});
    auto r = fetch_context(fake.fn(), scope::App{"p", "a"}, hits, 100, Filters{});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->rows.texts(),
              (std::vector<std::string>{
                  R"({"createdAt":4,"id":"c"})", R"({"createdAt":3,"id":"a","message":1})",
                  R"({"createdAt":2,"id":"b"})", R"({"createdAt":2,"traceId":1})",
                  R"({"createdAt":2,"traceId":2})", R"({"createdAt":1.5,"id":"z"})",
                  R"({"createdAt":0,"id":"zero"})", R"({"createdAt":-1,"id":"neg"})"}));
    // The first meta that came, with partial from the hit list only.
    EXPECT_EQ(dump_compact(*r->meta), R"({"partial":false,"segmentsListed":4})");
}

// Many windows of rows whose ids repeat across them, as escapes and as plain text, with
// rows without ids and equal times among them: the merge is the first row of each id,
// newest first, in arrival order among equals, however large the index of ids grows.
TEST(LogContext, MergeMatchesAPlainModelAcrossTheGrowthOfItsIndex) {
    FakeFetch fake;
    std::vector<std::string> expected_texts;
    std::size_t escaped = 0;
    struct Kept {
        std::int64_t created;
        std::string text;
    };
    std::vector<Kept> model;
    std::set<std::string> seen;
    for (int w = 0; w < 20; ++w) {
        Page window;
        for (int i = 0; i < 3000; ++i) {
            // Stepping i by 7 modulo 20000 makes later windows send ids that earlier ones already
            // sent. For example, w=1 and i=0 give n=1500 and created=19500%500=0, so many rows
            // also share a time.
            const int n = (w * 1500 + i * 7) % 20000;  // overlaps the windows before
            const std::int64_t created = (n * 13) % 500;
            Json row;
            // Every tenth row has no id, so the model always keeps it.
            if (i % 10 == 9) {
                row = Json{{"createdAt", created}, {"message", fmt::format("w{}r{}", w, i)}};
            } else {
                row = Json{{"id", fmt::format("id{}", n)},
                           {"createdAt", created},
                           {"message", fmt::format("w{}r{}", w, i)}};
            }
            const std::string text = dump_compact(row);
            // The same id written with an escape.
            std::string written = text;
            if (i % 3 == 0 && row.contains("id")) {
                const std::size_t at = written.find("\"id\":\"i");
                written.replace(at + 6, 1, "\\u0069");
                ++escaped;
            }
            window.rows.push_back(written);
            // The model keeps the first row of each id in arrival order; the stable newest-first
            // sort below then gives the expected merge.
            if (!row.contains("id") || seen.insert(row["id"].get<std::string>()).second)
                model.push_back({created, text});
        }
        fake.answers.push_back(std::move(window));
    }
    std::stable_sort(model.begin(), model.end(),
                     [](const Kept& a, const Kept& b) { return a.created > b.created; });
    for (const Kept& k : model) expected_texts.push_back(k.text);
    std::vector<Json> hits;
    for (int i = 0; i < 20; ++i) hits.push_back(hit(i));
    auto r = fetch_context(fake.fn(), scope::App{"p", "a"}, rows_page(hits), 100, Filters{});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(fake.paths.size(), 20u);
    // These guard that the data really exercised escapes and a large index of distinct ids.
    EXPECT_GT(escaped, 10000u);
    EXPECT_GT(seen.size(), 15000u);
    EXPECT_EQ(r->rows.texts(), expected_texts);
}

// Past about 800,000 ids the index is made anew from the rows kept: a window that answers
// the same rows again adds none of them, and the merge keeps them in their order.
TEST(LogContext, AWindowAnsweredAgainAddsNothingHoweverManyIdsCame) {
    constexpr std::size_t kRows = 900'000;
    std::string body = "[";
    for (std::size_t i = 0; i < kRows; ++i) {
        // Ids are the strings "0" to "899999", with createdAt falling from 900000 to 1, so the
        // rows already stand newest first.
        body += fmt::format(R"({}{{"id":"{}","createdAt":{}}})", i ? "," : "", i, kRows - i);
    }
    body += "]";
    FakeFetch fake;
    for (int w = 0; w < 2; ++w) {
        Page window;
        // Both windows carry the identical body, so the second must contribute nothing.
        window.rows = Rows::from_body(std::string(body));
        fake.answers.push_back(std::move(window));
    }
    auto r =
        fetch_context(fake.fn(), scope::App{"p", "a"}, rows_page({hit(1), hit(2)}), 100, Filters{});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->rows.size(), kRows);
    std::size_t i = 0;
    bool in_order = true;
    r->rows.for_each([&](const RowView& row) {
        // row[Field::Id] yields the raw JSON text, quotes included.
        in_order = in_order && row[Field::Id] == "\"" + std::to_string(i++) + "\"";
    });
    EXPECT_TRUE(in_order);
}

// Strings holding bytes that are no UTF-8 (kept as the reply has them) stand for their
// text with U+FFFD: hits name their resource and node by it, and rows match by it.
TEST(LogContext, IdsThatAreNoUtf8MatchTheTextTheyStandFor) {
    auto page = [](std::string body) {
        Page p;
        p.rows = Rows::from_body(std::move(body));
        return p;
    };
    // U+FFFD encoded in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    for (bool platform : {false, true}) {
        const Scope outer = platform ? Scope(scope::Platform{}) : Scope(scope::App{"p", "a"});
        FakeFetch bad, good;
        const std::string window =
            "[{\"id\":\"\xff\",\"createdAt\":3},{\"id\":\"" + replacement +
            "\",\"createdAt\":2},{\"id\":\"\\ufffd\",\"createdAt\":1},"
            "{\"id\":\"\xfe\",\"createdAt\":4},{\"id\":\"x\xff\",\"createdAt\":0}]";
        bad.answers.push_back(page(window));
        const auto r = fetch_context(
            bad.fn(), outer,
            page("[{\"resourceId\":\"r\xff\",\"nodeId\":\"n\xc3\",\"createdAt\":10}]"), 1,
            Filters{});
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(fetch_context(good.fn(), outer,
                                  page("[{\"resourceId\":\"r" + replacement + "\",\"nodeId\":\"n" +
                                       replacement + "\",\"createdAt\":10}]"),
                                  1, Filters{})
                        .ok());
        // The invalid resourceId and nodeId must produce the very same requests as their U+FFFD
        // spellings.
        EXPECT_EQ(bad.paths, good.paths);
        EXPECT_NE(bad.paths.at(0).find(platform ? "nodeId=n%EF%BF%BD" : "resource=r%EF%BF%BD"),
                  std::string::npos)
            << bad.paths.at(0);
        EXPECT_EQ(r->rows.texts(),
                  (std::vector<std::string>{"{\"createdAt\":3,\"id\":\"" + replacement + "\"}",
                                            "{\"createdAt\":0,\"id\":\"x" + replacement + "\"}"}));
    }
}

// Read for the human output, a hit whose last "resourceId" is an object is no hit, as it
// is for the JSON output.
TEST(LogContext, AHitKeepsTheLastValueOfAKey) {
    // Both Keep modes must read duplicate keys the same way. For h the last resourceId is an
    // object, so h is no hit; for g the last is "r2", which gives the only request.
    for (Keep keep : {Keep::All, Keep::Scalars}) {
        Page hits;
        hits.rows = Rows::from_body(
            R"([{"id":"h","resourceId":"r1","createdAt":1000,"resourceId":{"k":1}},)"
            R"({"id":"g","resourceId":{"k":1},"createdAt":1001,"resourceId":"r2"}])",
            keep);
        FakeFetch fake;
        ASSERT_TRUE(fetch_context(fake.fn(), scope::App{"p", "a"}, hits, 1, Filters{}).ok());
        ASSERT_EQ(fake.paths.size(), 1u);
        EXPECT_NE(fake.paths[0].find("resource=r2&"), std::string::npos) << fake.paths[0];
    }
}

// Only an object meta gets partial written into it; an array is returned as the window sent it.
TEST(LogContext, NonObjectMetaPassesUnchanged) {
    FakeFetch fake;
    fake.answers.push_back(rows_page({}, J("[1]")));
    auto r = fetch_context(fake.fn(), scope::App{"p", "a"}, rows_page({hit(1)}), 1, Filters{});
    EXPECT_EQ(dump_compact(*r->meta), "[1]");
}

// The third request fails, so the remaining two hits are never fetched, and the error with its
// exit code is returned instead of a page.
TEST(LogContext, FirstFailureEndsTheCall) {
    FakeFetch fake;
    fake.answers.push_back(rows_page({}));
    fake.answers.push_back(rows_page({}));
    fake.answers.push_back(fail(CliError::make(Exit::Budget, "HTTP 429 Too Many Requests")));
    std::vector<Json> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(hit(i));
    auto r = fetch_context(fake.fn(), scope::App{"p", "a"}, rows_page(rows), 1, Filters{});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, Exit::Budget);
    EXPECT_EQ(fake.paths.size(), 3u);
}

// With span INT64_MAX, since = 1001 - max fits, but until = 1001 + max wraps in two's complement
// to min + 1000; the test pins that value into the query.
TEST(LogContext, HugeSpanWrapsTheBounds) {
    FakeFetch fake;
    const auto max = std::numeric_limits<std::int64_t>::max();
    ASSERT_TRUE(
        fetch_context(fake.fn(), scope::App{"p", "a"}, rows_page({hit(1)}), max, Filters{}).ok());
    EXPECT_NE(fake.paths[0].find(fmt::format("since={}&until={}", 1001 - max,
                                             std::numeric_limits<std::int64_t>::min() + 1000)),
              std::string::npos);
}

}  // namespace
}  // namespace tavro::logs
