// `tavro logs` on pages of hostile shape: a row nested far deeper than any JSON reader's
// usual bound, a nested row around a large value, and context windows that all answer
// with the same large page. Every row is printed, and memory follows the page, not its
// shape.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT

constexpr std::int64_t kS = 1'000'000'000;

std::string row(const std::string& id, std::int64_t created, const std::string& message,
                const std::string& attributes = "null") {
    return fmt::format(
        R"({{"id":"{}","createdAt":{},"level":"info","process":"web","instance":0,"message":"{}","attributes":{}}})",
        id, created, message, attributes);
}

// The published row of row(): the attributes as given, in canonical form.
std::string published(const std::string& id, std::int64_t created, const std::string& message,
                      const std::string& time, const std::string& attributes = "null") {
    return fmt::format(
        R"({{"attributes":{},"component":null,"id":"{}","instance":0,"level":"info","message":"{}",)"
        R"("node":null,"process":"web","resource":null,"severity":null,"source":null,)"
        R"("span_id":null,"stream":null,"time":"{}","trace_id":null,"ts":{},"ts_observed":null,)"
        R"("ts_origin":null}})",
        attributes, id, message, time, created);
}

class LogPageShapesTest : public TavroTest {
  protected:
    void SetUp() override { login("shop"); }
    // Runs tavro under /usr/bin/time, which reports the peak resident size (KiB) of the
    // program alone (a child started straight from the test would count the test's own
    // pages too). Freed memory goes back at once in a sanitizer build as well, so that
    // peaks compare.
    // `program` and `code` name another build of the program and the exit code it must end
    // with.
    long peak_kib(const std::vector<std::string>& args, RunResult* result = nullptr,
                  const char* program = TAVRO_BIN, int code = 0) {
        const std::string report = cwd.path + "/peak";
        RunOptions o = options({{"ASAN_OPTIONS", "quarantine_size_mb=0:detect_leaks=0"}});
        o.program = "/usr/bin/time";
        o.limit = std::chrono::seconds(120);
        std::vector<std::string> argv = {"-f", "%M", "-o", report, program};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = tavro(argv, o);
        EXPECT_EQ(r.code, code) << r.err;
        if (result) *result = std::move(r);
        // The figure is the last line (a failed run has a line of its own before it).
        const std::string text = read_file(report).value_or("");
        const std::size_t end = text.find_last_not_of('\n');
        const std::size_t start = text.find_last_of('\n', end);
        return std::atol(text.c_str() + (start == std::string::npos ? 0 : start + 1));
    }
};

TEST_F(LogPageShapesTest, ARowNestedHundredThousandLevelsIsPrintedWithItsPage) {
    // Objects and arrays in turn; each object has its keys out of order and one twice.
    std::string in, out;
    constexpr std::size_t kLevels = 100'000;
    for (std::size_t i = 0; i < kLevels; ++i) {
        in += i % 2 ? "[ 1, " : R"({"z":0,"k":1,"m":)";
        out += i % 2 ? "[1," : R"({"k":2,"m":)";
    }
    in += R"("d\u00e9j\u00e0")";
    out += R"("déjà")";
    for (std::size_t i = kLevels; i-- > 0;) {
        in += i % 2 ? "]" : R"(,"k":2,"z":null})";
        out += i % 2 ? "]" : R"(,"z":null})";
    }
    api.on("GET", "/v1/logs",
           Reply::json(200, "[" + row("c", 3 * kS, "third") + "," + row("b", 2 * kS, "second", in) +
                                "," + row("a", kS, "first") + "]"));

    RunResult r = tavro({"logs", "-a", "web", "--no-follow", "--utc"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "1970-01-01T00:00:01.000Z INFO   web/0          first\n"
              "1970-01-01T00:00:02.000Z INFO   web/0          second\n"
              "1970-01-01T00:00:03.000Z INFO   web/0          third\n");

    r = tavro({"--json", "logs", "-a", "web", "--no-follow"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              published("a", kS, "first", "1970-01-01T00:00:01.000Z") + "\n" +
                  published("b", 2 * kS, "second", "1970-01-01T00:00:02.000Z", out) + "\n" +
                  published("c", 3 * kS, "third", "1970-01-01T00:00:03.000Z") + "\n" +
                  R"({"command":"logs","data":{"cursor":null,"partial":false,"rows":3},"ok":true})"
                  "\n");
}

TEST_F(LogPageShapesTest, ANestedRowCostsTheMemoryOfAFlatOne) {
    // One row whose attributes hold a 2 MB string, one level deep, then 120 levels deep.
    const std::string value = "\"" + std::string(2'000'000, 'x') + "\"";
    auto nested = [&value](std::size_t levels) {
        std::string s;
        for (std::size_t i = 0; i < levels; ++i) s += R"({"b":1,"a":)";
        s += value;
        for (std::size_t i = 0; i < levels; ++i) s += "}";
        return "[" + row("a", kS, "m", s) + "]";
    };
    for (bool json : {false, true}) {
        const std::vector<std::string> args =
            json ? std::vector<std::string>{"--json", "logs", "-a", "web", "--no-follow"}
                 : std::vector<std::string>{"logs", "-a", "web", "--no-follow", "--no-color"};
        api.on("GET", "/v1/logs", Reply::json(200, nested(1)));
        const long flat = peak_kib(args);
        api.on("GET", "/v1/logs", Reply::json(200, nested(120)));
        const long deep = peak_kib(args);
        // Copied once per level, the value alone would take 240 MB.
        EXPECT_LT(deep - flat, 4 * 1024) << json << ": KiB more than one level";
    }
}

TEST_F(LogPageShapesTest, HostileAttributesCostLittleBesideTheBody) {
    // Rows of about 5 MB whose attributes nest objects with their keys out of order, hold
    // one object of 300,000 members out of order, or nest arrays; each against a row of the
    // same size that holds one string.
    struct Shape {
        const char* name;
        std::string attributes, canonical;
    };
    constexpr std::size_t kLevels = 400'000, kMembers = 300'000;
    Shape shapes[] = {{"objects out of order", "", ""},
                      {"a wide object out of order", "{", "{"},
                      {"arrays", std::string(2'500'000, '[') + std::string(2'500'000, ']'), ""}};
    for (std::size_t i = 0; i < kLevels; ++i) {
        shapes[0].attributes += R"({"b":1,"a":)";
        shapes[0].canonical += R"({"a":)";
    }
    shapes[0].attributes += "0" + std::string(kLevels, '}');
    shapes[0].canonical += "0";
    for (std::size_t i = 0; i < kLevels; ++i) shapes[0].canonical += R"(,"b":1})";
    for (std::size_t i = 0; i < kMembers; ++i) {
        shapes[1].attributes += fmt::format(R"({}"k{:07}":{})", i ? "," : "", kMembers - 1 - i, i);
        shapes[1].canonical += fmt::format(R"({}"k{:07}":{})", i ? "," : "", i, kMembers - 1 - i);
    }
    shapes[1].attributes += "}";
    shapes[1].canonical += "}";
    shapes[2].canonical = shapes[2].attributes;
    for (bool json : {false, true}) {
        const std::vector<std::string> args =
            json ? std::vector<std::string>{"--json", "logs", "-a", "web", "--no-follow"}
                 : std::vector<std::string>{"logs", "-a", "web", "--no-follow", "--no-color"};
        for (const Shape& shape : shapes) {
            const std::string text = "\"" + std::string(shape.attributes.size(), 'x') + "\"";
            api.on("GET", "/v1/logs", Reply::json(200, "[" + row("a", kS, "m", text) + "]"));
            const long flat = peak_kib(args);
            const std::string page = "[" + row("a", kS, "m", shape.attributes) + "]";
            api.on("GET", "/v1/logs", Reply::json(200, page));
            RunResult r;
            const long peak = peak_kib(args, &r);
            // Records per level of each object took from 4 to 16 times the body.
            EXPECT_LT(peak - flat, static_cast<long>(3 * page.size() / 1024))
                << shape.name << (json ? " (json)" : "");
            const std::string line =
                json ? published("a", kS, "m", "1970-01-01T00:00:01.000Z", shape.canonical)
                     : "00:00:01 INFO   web/0          m";
            EXPECT_TRUE(r.out.substr(0, r.out.find('\n')) == line) << shape.name << json;
        }
    }
}

TEST_F(LogPageShapesTest, StringsOfBytesThatAreNoUtf8CostTheirBytes) {
    // Each such byte stands for U+FFFD, three bytes: a string is decoded as it is printed,
    // never held in that form, whatever member holds it. Each page against the same page
    // with `x` for each such byte.
    constexpr std::size_t kBytes = 3'000'000;
    std::string replaced;
    for (std::size_t i = 0; i < kBytes; ++i) replaced += "\xEF\xBF\xBD";
    const std::string time = "1970-01-01T00:00:01.000Z";
    struct Case {
        const char* name;
        std::function<std::string(char)> page;
        std::string json, human;  // the first line printed
    };
    auto short_ids = [](char c) {
        // About 3 MB of rows whose id is 60 such bytes.
        std::string page = "[";
        for (int i = 0; i < 45'000; ++i)
            page += (i ? ",{\"id\":\"" : "{\"id\":\"") + std::string(60, c) + "\"}";
        return page + "]";
    };
    std::string short_replaced;
    for (int i = 0; i < 60; ++i) short_replaced += "\xEF\xBF\xBD";
    const Case cases[] = {
        {"message", [&](char c) { return "[" + row("a", kS, std::string(kBytes, c)) + "]"; },
         published("a", kS, replaced, time), "00:00:01 INFO   web/0          " + replaced},
        {"attributes",
         [&](char c) {
             return "[" + row("a", kS, "m", "{\"m\":\"" + std::string(kBytes, c) + "\"}") + "]";
         },
         published("a", kS, "m", time, "{\"m\":\"" + replaced + "\"}"),
         "00:00:01 INFO   web/0          m"},
        {"id", [&](char c) { return "[" + row(std::string(kBytes, c), kS, "m") + "]"; },
         published(replaced, kS, "m", time), "00:00:01 INFO   web/0          m"},
        {"short ids", short_ids,
         R"({"attributes":null,"component":null,"id":")" + short_replaced +
             R"(","instance":null,"level":null,"message":null,"node":null,"process":null,)"
             R"("resource":null,"severity":null,"source":null,"span_id":null,"stream":null,)"
             R"("time":null,"trace_id":null,"ts":null,"ts_observed":null,"ts_origin":null})",
         "00:00:00 INFO   -              "},
    };
    for (const Case& c : cases) {
        for (bool json : {false, true}) {
            const std::vector<std::string> args =
                json ? std::vector<std::string>{"--json", "logs", "-a", "web", "--no-follow"}
                     : std::vector<std::string>{"logs", "-a", "web", "--no-follow", "--no-color"};
            api.on("GET", "/v1/logs", Reply::json(200, c.page('x')));
            const long flat = peak_kib(args);
            const std::string page = c.page('\xff');
            api.on("GET", "/v1/logs", Reply::json(200, page));
            RunResult r;
            const long peak = peak_kib(args, &r);
            // Replaced in the whole page, then held, it took three to four times its bytes
            // more; written out in canonical form before the size of an attribute was
            // known, three times; held as the ids rows are matched by, three times.
            EXPECT_LT(peak - flat, static_cast<long>(page.size() / 1024))
                << c.name << (json ? " (json)" : "");
            EXPECT_TRUE(r.out.substr(0, r.out.find('\n')) == (json ? c.json : c.human))
                << c.name << json;
        }
    }
}

// A long id that is no UTF-8 is held as it came, once, while the rows are matched by it:
// by follow (the ids seen) and by context (the rows kept from the windows).
TEST_F(LogPageShapesTest, LongIdsThatAreNoUtf8AreHeldAsTheyCame) {
    constexpr std::size_t kBytes = 3'000'000;
    for (bool json : {false, true}) {
        for (bool context : {false, true}) {
            auto peak = [&](char c) {
                const std::string page = "[" + row(std::string(kBytes, c), kS, "m") + "]";
                std::vector<std::string> args = {"logs", "-a", "web", "--no-color"};
                if (json) args.insert(args.begin(), "--json");
                if (context) {
                    args.insert(args.end(), {"-q", "x", "--context", "30s"});
                    const std::string hits = R"([{"id":"h","resourceId":"r","createdAt":1}])";
                    api.on("GET", "/v1/logs", [hits, page](const Recorded& r) {
                        if (r.query.find("&q=") != std::string::npos) return Reply::json(200, hits);
                        return Reply::json(200, page);
                    });
                    return peak_kib(args);
                }
                // The page, the same page again (its row already printed), then an end.
                args.emplace_back("--follow");
                api.on("GET", "/v1/logs",
                       std::vector<Reply>{Reply::json(200, page), Reply::json(200, page),
                                          Reply::json(500, R"({"detail":"gone"})")});
                RunResult r;
                const long kib = peak_kib(args, &r, TAVRO_QUICK_SLEEP_PROBE_BIN, 1);
                EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << json;
                return kib;
            };
            const long flat = peak('x');
            // Held in canonical form, the id took three times its bytes, and more while the
            // buffers holding it grew.
            EXPECT_LT(peak('\xff') - flat, static_cast<long>(kBytes / 1024))
                << (context ? "context" : "follow") << (json ? " (json)" : "");
        }
    }
}

// While following, the ids of the rows printed are kept, not the page they came in: a poll
// that answers the same page again costs its body beside the ids, no more.
TEST_F(LogPageShapesTest, FollowKeepsTheIdsNotTheFirstPage) {
    // Beyond the size from which the C library maps each block on its own, so that a freed
    // page leaves the peak at once.
    constexpr std::size_t kBytes = 40u << 20;
    const std::string page = "[" + row(std::string(kBytes, 'x'), kS, "m") + "]";
    api.on("GET", "/v1/logs", Reply::json(200, page));
    const long once = peak_kib({"logs", "-a", "web", "--no-follow", "--no-color"});
    api.on("GET", "/v1/logs",
           std::vector<Reply>{Reply::json(200, page), Reply::json(200, page),
                              Reply::json(200, page), Reply::json(500, R"({"detail":"gone"})")});
    RunResult r;
    const long following = peak_kib({"logs", "-a", "web", "--follow", "--no-color"}, &r,
                                    TAVRO_QUICK_SLEEP_PROBE_BIN, 1);
    EXPECT_EQ(r.out, "00:00:01 INFO   web/0          m\n");
    // The ids seen: one more copy of the id. Kept as well, the first page took another.
    EXPECT_LT(following - once, static_cast<long>(3 * kBytes / 2 / 1024));
}

// Pages of many short rows: the bookkeeping of each row (its id among those seen, its place
// in the merge) outweighs the row itself, so the bound is three times the body and 32 bytes
// a row, followed and read for context windows too.
class ShortRowsTest : public LogPageShapesTest {
  protected:
    // Follows a page of `rows` rows made by `row` (the page again at each poll, until the
    // server fails), then reads it as the window of one hit; each peak must stay within
    // the bound. Rows without a string id are printed again at each poll.
    void check(const char* name, std::size_t bytes,
               const std::function<std::string(std::size_t)>& row, bool ids, bool json) {
        api.on("GET", "/v1/logs", Reply::json(200, "[]"));
        const long nothing = peak_kib({"logs", "-a", "web", "--no-follow", "--no-color"});
        std::string page = "[";
        std::size_t rows = 0;
        while (page.size() < bytes) {
            if (rows) page += ",";
            page += row(rows++);
        }
        page += "]";
        const long bound = nothing + static_cast<long>((3 * page.size() + 32 * rows) / 1024);
        std::vector<std::string> head = {"logs", "-a", "web", "--no-color"};
        if (json) head.insert(head.begin(), "--json");

        api.on("GET", "/v1/logs",
               std::vector<Reply>{Reply::json(200, page), Reply::json(200, page),
                                  Reply::json(500, R"({"detail":"gone"})")});
        RunResult r;
        std::vector<std::string> args = head;
        args.push_back("--follow");
        const long followed = peak_kib(args, &r, TAVRO_QUICK_SLEEP_PROBE_BIN, 1);
        EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')),
                  ids ? rows : 2 * rows)
            << name;
        EXPECT_LE(followed, bound) << name << ", followed" << (json ? " (json)" : "");

        const std::string hit = R"([{"id":"h","resourceId":"r","createdAt":1000000000}])";
        api.on("GET", "/v1/logs", [&](const Recorded& q) {
            if (q.query.find("&q=") != std::string::npos) return Reply::json(200, hit);
            return Reply::json(200, page);
        });
        args = head;
        args.insert(args.end(), {"-q", "x", "--context", "30s"});
        const long context = peak_kib(args, &r);
        // Every row, then the result under --json.
        EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')),
                  rows + (json ? 1 : 0))
            << name;
        EXPECT_LE(context, bound) << name << ", context" << (json ? " (json)" : "");
    }
};

TEST_F(ShortRowsTest, DistinctShortIdsStayWithinTheirBound) {
    for (const bool json : {false, true}) {
        check(
            "short ids", 12u << 20,
            [](std::size_t i) { return fmt::format(R"({{"id":"{}"}})", i); }, true, json);
    }
}

// Rows without ids: each row is kept and merged all the same. (The JSON output of these
// rows is large and holds nothing more: it is left to the benchmark.)
TEST_F(ShortRowsTest, EmptyRowsAndNumbersStayWithinTheirBound) {
    check(
        "empty rows", 2u << 20, [](std::size_t) { return std::string("{}"); }, false, false);
    check(
        "numbers", 2u << 20, [](std::size_t) { return std::string("1"); }, false, false);
}

TEST_F(LogPageShapesTest, ContextKeepsOneWindowPageAtATime) {
    // Every window answers with the same page of 20,000 rows (about 3 MB).
    std::string window = "[";
    for (int i = 0; i < 20'000; ++i) {
        if (i) window += ",";
        window += row(fmt::format("w{:05}", i), (100'000 - i) * kS, "a line of the window");
    }
    window += "]";
    std::string hits = "[";
    for (int i = 0; i < 20; ++i) {
        if (i) hits += ",";
        hits += fmt::format(R"({{"id":"h{}","resourceId":"r{}","createdAt":{}}})", i, i, i * kS);
    }
    hits += "]";
    api.on("GET", "/v1/logs", [&](const Recorded& r) {
        if (r.query.find("&q=") != std::string::npos) return Reply::json(200, hits);
        return Reply::json(200, window);
    });

    RunResult plain, r;
    const long one_page =
        peak_kib({"--json", "logs", "-a", "web", "--since", "1h", "--limit", "20000"}, &plain);
    const long context =
        peak_kib({"--json", "logs", "-a", "web", "-q", "x", "--context", "30s"}, &r);
    EXPECT_EQ(api.requests("GET", "/v1/logs").size(), 22u);
    // The same rows as one read of the page (it came newest first, as the merge sorts).
    EXPECT_EQ(r.out.substr(0, r.out.rfind('\n', r.out.size() - 2)),
              plain.out.substr(0, plain.out.rfind('\n', plain.out.size() - 2)));
    // Twenty window pages held at once would take some 60 MB more.
    EXPECT_LT(context - one_page, 8 * 1024) << "KiB more than one plain read";
}

}  // namespace
