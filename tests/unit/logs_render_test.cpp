/*
 * Checks the text forms of log rows: `render_row` and `append_row_line` make the human line,
 * `append_json_row` makes the published JSON row, and `cost_line` and `stderr_meta` make the page
 * summary. `emit` ties these together, writing rows to stdout and the summary to stderr. Rows are
 * fed as canonical compact text, built by the `J` and `R` helpers, the same form pages hold.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "core/output.h"
#include "harness/capture.h"
#include "harness/log_reference.h"
#include "logs/render.h"
#include "logs/row.h"
#include "platform/upper.h"

namespace tavro::logs {
namespace {

Json J(const char* text) {
    return Json::parse(text);
}
// A row as pages hold it: the canonical compact text.
std::string R(const char* text) {
    // Parsing then dumping turns any spacing or key order in a literal into the single text a page
    // would keep, so `render_row` only ever sees that form.
    return dump_compact(J(text));
}

using test::Captured;

TEST(LogRender, RenderRow) {
    // The cases show that the first member of `RenderOpts` switches on ANSI colour and the second
    // switches the clock to a full UTC timestamp.
    const RenderOpts plain, utc{false, true}, color{true, false};
    // The level pads to six characters and the origin to fourteen, each followed by one space. A
    // longer value, such as "WARNING" or "a-very-long-process/12", pushes the rest right instead
    // of being cut. Width counts characters, so "pod-é" gets nine pad spaces. With colour on, a
    // reset code always follows the level, even for levels with no colour. Origin falls back from
    // process to component to resourceId, and an empty process leaves it blank. A createdAt that
    // is not an integer in range renders as midnight, while -1 falls on the day before.
    struct Case {
        const char* row;
        RenderOpts o;
        std::string want;
    } cases[] = {
        {R"({"createdAt":0,"level":"info","process":"web","instance":0,"message":"hello"})", plain,
         "00:00:00 INFO   web/0          hello"},
        {R"({"createdAt":0,"level":"info","process":"web","instance":0,"message":"hello"})", utc,
         "1970-01-01T00:00:00.000Z INFO   web/0          hello"},
        {"{}", plain, "00:00:00 INFO   -              "},
        {"[1,2]", plain, "00:00:00 INFO   -              "},
        {R"({"level":"warning"})", plain, "00:00:00 WARNING -              "},
        {R"({"level":"warning"})", color, "00:00:00 WARNING\x1b[0m -              "},
        {R"({"level":"warn","message":"m"})", color,
         "00:00:00 \x1b[33mWARN  \x1b[0m -              m"},
        {R"({"level":"error"})", color, "00:00:00 \x1b[31mERROR \x1b[0m -              "},
        {R"({"level":"event"})", color, "00:00:00 \x1b[36mEVENT \x1b[0m -              "},
        {R"({"level":"ERROR"})", color, "00:00:00 ERROR \x1b[0m -              "},
        {R"({"level":"straße"})", plain, "00:00:00 STRASSE -              "},
        {R"({"level":"ér"})", plain, "00:00:00 ÉR     -              "},
        {R"({"level":"info","process":"web","instance":"0"})", plain,
         "00:00:00 INFO   web            "},
        {R"({"process":"","component":"c"})", plain, "00:00:00 INFO                  "},
        {R"({"component":"vmm","resourceId":"r1"})", plain, "00:00:00 INFO   vmm            "},
        {R"({"resourceId":"pod-é"})", plain, "00:00:00 INFO   pod-é          "},
        {R"({"process":"a-very-long-process","instance":12})", plain,
         "00:00:00 INFO   a-very-long-process/12 "},
        {R"({"createdAt":1.5e3,"level":7,"message":5})", plain, "00:00:00 INFO   -              "},
        {R"({"createdAt":18446744073709551615})", plain, "00:00:00 INFO   -              "},
        {R"({"createdAt":-1})", plain, "23:59:59 INFO   -              "},
    };
    // Streaming the row text makes a failing case name its input.
    for (const auto& c : cases) EXPECT_EQ(render_row(R(c.row), c.o), c.want) << c.row;
}

TEST(LogRender, UpperCasingIgnoresTheUserLocale) {
    EXPECT_EQ(upper("info"), "INFO");
    EXPECT_EQ(upper("ıi"), "II");
    EXPECT_EQ(upper("ß"), "SS");
    // Only "warn", "error" and "event" get a colour, so "warning" and "fatal" stay plain.
    EXPECT_EQ(level_color("warning"), "");
    EXPECT_EQ(level_color("fatal"), "");
}

// A line whose level, origin and message are megabytes long: what a spill is handed, then
// what is left, is the line made whole; the level is upper-cased in pieces as it would be
// at once, whatever character a piece ends in.
TEST(LogRender, LongTextsOfALineGoOutAsTheyAreMade) {
    std::string level;
    while (level.size() < 1'500'000) level += "aß€😀é";  // 1 to 4 bytes a character
    const std::string process(1'200'000, 'p');
    std::string message, message_text;
    for (int i = 0; i < 300'000; ++i) {
        // The JSON escape `\\` decodes to one backslash and `\n` to a newline, so the expected
        // text is li\ne followed by a line break.
        message += "li\\\\ne\\n";  // li\\ne\n as JSON text
        message_text += "li\\ne\n";
    }
    const std::string row = R"({"createdAt":0,"level":")" + level + R"(","process":")" + process +
                            R"(\u00e9","instance":3,"message":")" + message + R"("})";
    const std::string want =
        "00:00:00 " + tavro::platform::to_upper(level) + " " + process + "é/3 " + message_text;
    Rows{row}.for_each([&](const RowView& r) {
        std::string whole;
        // Without a spill the whole line lands in one string, which is the reference for the
        // spilled run.
        append_row_line(whole, r, RenderOpts{});
        EXPECT_TRUE(whole == want);
        std::string spilled, out = "before ";
        std::size_t largest = 0;
        const Spill spill = [&](std::string_view piece) {
            spilled.append(piece);
            largest = std::max(largest, piece.size());
        };
        // What `out` already held goes to the spill first, so the spilled pieces plus what remains
        // rebuild "before " and the line.
        append_row_line(out, r, RenderOpts{}, &spill);
        EXPECT_TRUE(spilled + out == "before " + want);
        // The 1.2 MB process run goes out as one piece, while the 1.5 MB level is upper-cased in
        // smaller pieces.
        EXPECT_LE(largest, 1'300'000u);  // the longest run goes whole
        // Anything under `kSpillAt` stays in the caller's string.
        EXPECT_LT(out.size(), kSpillAt);
    });
}

// Sizes use steps of 1024, one decimal and no unit above MB, so 5 GiB shows as 5120.0 MB.
TEST(LogRender, HumanBytes) {
    struct Case {
        std::uint64_t b;
        const char* want;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1280, "1.2 KB"},
        {1'048'575, "1024.0 KB"},
        {1'048'576, "1.0 MB"},
        {5ULL << 30, "5120.0 MB"},
        {1536, "1.5 KB"},
        {3'407'872, "3.2 MB"},  // 3.25 MB exactly: ties go to the even digit
    };
    for (const auto& c : cases) EXPECT_EQ(human_bytes(c.b), c.want) << c.b;
}

TEST(LogRender, MetaAndCostLines) {
    Page p;
    p.rows = {"{}", "{}", "{}"};
    // A page without meta has no cost line.
    EXPECT_EQ(cost_line(p), std::nullopt);
    p.meta.emplace(J(R"({"segmentsListed":10,"segmentsFetched":4,"bytesScanned":2048})"));
    EXPECT_EQ(cost_line(p), "3 rows · scanned 4/10 segments (2.0 KB)");
    p.meta.emplace(
        J(R"({"segmentsListed":10,"segmentsFetched":4,"bytesScanned":2048,"partial":true})"));
    // The truncation note follows `partial` in the meta.
    EXPECT_EQ(cost_line(p),
              "3 rows · scanned 4/10 segments (2.0 KB) · ⚠ truncated — pass --cursor to continue");
    p.meta.emplace(
        J(R"({"segmentsListed":0,"segmentsFetched":0,"bytesScanned":2048,"partial":true})"));
    // A listing of zero segments gives no line, even when the page is partial.
    EXPECT_EQ(cost_line(p), std::nullopt);
    p.meta.emplace(J(R"({"segmentsListed":-3,"segmentsFetched":2.0,"bytesScanned":"9"})"));
    // A negative count, a float count or a byte count given as a string each drop the line.
    EXPECT_EQ(cost_line(p), std::nullopt);
    p.meta.emplace(J(R"({"segmentsListed":1})"));
    p.next_cursor = "c";
    // Missing counts read as zero, and a next cursor alone marks the page truncated.
    EXPECT_EQ(cost_line(p),
              "3 rows · scanned 0/1 segments (0 B) · ⚠ truncated — pass --cursor to continue");

    Filters f;
    f.since_ns = 0;
    EXPECT_EQ(
        dump_compact(stderr_meta(scope::App{"p", "web"}, f, p)),
        R"({"cursor":"c","meta":{"segmentsListed":1},"partial":true,"rows":3,"scope":{"app":"web","kind":"app"},)"
        R"("since":"1970-01-01T00:00:00.000Z","until":null})");
    Page empty;
    EXPECT_EQ(
        dump_compact(stderr_meta(scope::Resource{"p", "r"}, Filters{}, empty)),
        R"({"cursor":null,"meta":null,"partial":false,"rows":0,"scope":{"id":"r","kind":"resource"},"since":null,"until":null})");
    EXPECT_EQ(dump_compact((*stderr_meta(scope::Project{"p"}, Filters{}, empty))["scope"]),
              R"({"kind":"project","project":"p"})");
    EXPECT_EQ(dump_compact((*stderr_meta(scope::Platform{}, Filters{}, empty))["scope"]),
              R"({"kind":"platform"})");
}

// The published row of a row given as text.
std::string published(const std::string& row) {
    std::string text;
    // `Rows` is built from a single row's text, and every row is appended to `text`.
    Rows{row}.for_each([&text](const RowView& r) { append_json_row(text, r); });
    return text;
}

TEST(LogRow, PublishedRow) {
    const char* full =
        R"({"id":"r1","createdAt":1700000000123456789,"tsOrigin":null,"tsObserved":5,"level":"info",
        "severityNumber":"9","source":"container","stream":"stdout","process":"web","instance":1,
        "resourceId":"pod-1","component":"c","nodeId":"n1","message":" hi ","attributes":{"z":[1,{"b":2,"a":1}],"a":1.5},
        "traceId":"t","spanId":"s","extra":true})";
    // Keys are renamed, every known field appears, unknown ones such as "extra" are dropped,
    // attributes are sorted, and "time" is derived from createdAt to millisecond precision.
    EXPECT_EQ(
        published(full),
        R"({"attributes":{"a":1.5,"z":[1,{"a":1,"b":2}]},"component":"c","id":"r1","instance":1,"level":"info",)"
        R"("message":" hi ","node":"n1","process":"web","resource":"pod-1","severity":"9","source":"container",)"
        R"("span_id":"s","stream":"stdout","time":"2023-11-14T22:13:20.123Z","trace_id":"t",)"
        R"("ts":1700000000123456789,"ts_observed":5,"ts_origin":null})");
    const std::string nulls =
        R"({"attributes":null,"component":null,"id":null,"instance":null,"level":null,"message":null,"node":null,)"
        R"("process":null,"resource":null,"severity":null,"source":null,"span_id":null,"stream":null,"time":null,)"
        R"("trace_id":null,"ts":null,"ts_observed":null,"ts_origin":null})";
    // Rows that are not objects publish every field as null.
    for (const char* row : {"{}", "[1]", "\"x\"", "null", "3"})
        EXPECT_EQ(published(row), nulls) << row;

    struct Case {
        const char* created;
        const char* ts;
        const char* time;
    } cases[] = {
        {"0", "0", "\"1970-01-01T00:00:00.000Z\""},
        {"-1", "-1", "\"1969-12-31T23:59:59.999Z\""},
        {"\"5\"", "\"5\"", "null"},
        {"true", "true", "null"},
        {"1.0", "1.0", "null"},
        {"1e3", "1000.0", "null"},
        {"9223372036854775808", "9223372036854775808", "null"},
    };
    for (const auto& c : cases) {
        Json out = J(published(std::string(R"({"createdAt":)") + c.created + "}").c_str());
        EXPECT_EQ(dump_compact(out["ts"]), c.ts) << c.created;
        EXPECT_EQ(dump_compact(out["time"]), c.time) << c.created;
    }
}

TEST(LogRow, StreamedRowsMatchThePublishedRow) {
    const char* rows[] = {
        R"({"id":"r1","createdAt":1,"attributes":{"k":"\u00e9\n\"","n":[null,1e300]},"message":"bad \u0000"})",
        "{}",
        "[]",
        R"({"createdAt":-9223372036854775808,"instance":-1,"severityNumber":1.25})",
    };
    for (const char* r : rows) {
        // The reference builds the published row through the full JSON tree, so the streaming
        // writer must match it byte for byte on escapes, NUL, huge floats and the int64 minimum.
        EXPECT_EQ(published(R(r)), dump_compact(test::json_row_reference(J(r)))) << r;
    }
}

TEST(LogEmit, OldestFirstWithMetaOnStderr) {
    Page p;
    // The page holds rows newest first, and `emit` must print them oldest first.
    p.rows = {R(R"({"id":"c","message":"C"})"), R(R"({"id":"b","message":"B"})"),
              R(R"({"id":"a","message":"A"})")};
    p.meta.emplace(J(R"({"segmentsListed":10,"segmentsFetched":4,"bytesScanned":2048})"));
    {
        Captured s;
        Output o("logs", false, s.out, s.err);
        emit(p, scope::Platform{}, Filters{}, false, RenderOpts{}, o);
        EXPECT_EQ(s.out_text(),
                  "00:00:00 INFO   -              A\n00:00:00 INFO   -              B\n"
                  "00:00:00 INFO   -              C\n");
        // In human mode stderr gets only the cost line.
        EXPECT_EQ(s.err_text(), "3 rows · scanned 4/10 segments (2.0 KB)\n");
    }
    {
        Captured s;
        Output o("logs", true, s.out, s.err);
        emit(p, scope::Platform{}, Filters{}, true, RenderOpts{}, o);
        std::string out = s.out_text();
        // In JSON mode each row is one published line, and stderr gets the `stderr_meta` object.
        EXPECT_EQ(out.rfind(R"({"attributes":null,"component":null,"id":"a",)", 0), 0u);
        EXPECT_LT(out.find("\"id\":\"a\""), out.find("\"id\":\"b\""));
        EXPECT_LT(out.find("\"id\":\"b\""), out.find("\"id\":\"c\""));
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
        EXPECT_EQ(
            s.err_text(),
            R"({"cursor":null,"meta":{"bytesScanned":2048,"segmentsFetched":4,"segmentsListed":10},"partial":false,)"
            R"("rows":3,"scope":{"kind":"platform"},"since":null,"until":null})"
            "\n");
    }
    {
        Captured s;
        Output o("logs", true, s.out, s.err);
        // An empty page writes nothing to stdout but still reports zero rows.
        emit(Page{}, scope::Platform{}, Filters{}, true, RenderOpts{}, o);
        EXPECT_EQ(s.out_text(), "");
        EXPECT_NE(s.err_text().find("\"rows\":0"), std::string::npos);
    }
}

TEST(LogEmit, ClosedStdoutStillReportsOnStderr) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With the read end closed, every write to the pipe fails.
    close(fds[0]);
    std::FILE* out = fdopen(fds[1], "w");
    Captured s;
    // Ignoring SIGPIPE turns the failing write into an error instead of ending the test process.
    // The previous handler is put back afterwards.
    auto previous = std::signal(SIGPIPE, SIG_IGN);
    Output o("logs", true, out, s.err);
    Page p;
    p.rows = {R(R"({"id":"a"})")};
    emit(p, scope::Platform{}, Filters{}, true, RenderOpts{}, o);
    std::signal(SIGPIPE, previous);
    std::fclose(out);
    // The stdout failure must not stop the summary from reaching stderr.
    EXPECT_NE(s.err_text().find("\"rows\":1"), std::string::npos);
}

}  // namespace
}  // namespace tavro::logs
