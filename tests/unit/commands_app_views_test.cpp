/*
 * Tests for the app command's view helpers: the status, release, run and event lines, the URL and
 * host checks, request bodies, manifest checks and diffs, and the size table. Human-mode views are
 * run against an Output bound to captured streams, and their standard output is split into lines
 * so that each test compares whole lines. Helpers that build JSON are compared through
 * dump_compact, so each expected string is written in the form dump_compact prints. No state is
 * shared between tests beyond each test's own Captured streams.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/app/app.h"
#include "harness/capture.h"

namespace tavro::commands {
namespace {

using manifest::AppToml;

// Dereferences the parse result without checking it, so every literal passed here is valid JSON.
Json parse(const char* text) {
    return *parse_json(text);
}

// The human lines a view writes, one text per line.
template <class View>
std::vector<std::string> lines_of(View&& view) {
    test::Captured c;
    // Passing false selects human output, which is the text these tests read; the JSON-mode case
    // passes true and expects nothing on standard output.
    view(Output("status", false, c.out, c.err));
    std::vector<std::string> lines;
    const std::string text = c.out_text();
    // Each line is cut at its newline and kept without it. A final newline ends the loop with no
    // empty entry after it, and empty output gives no lines.
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// Each wrapper binds one view to its arguments, so a test compares a returned vector of lines
// instead of raw captured text.
std::vector<std::string> status_lines(const std::string& app, const Json& app_object) {
    return lines_of([&](const Output& o) { views::write_status(o, app, app_object); });
}
std::vector<std::string> release_lines(const Json& reply) {
    return lines_of([&](const Output& o) { views::write_releases(o, reply); });
}
std::vector<std::string> run_lines(const Json& reply) {
    return lines_of([&](const Output& o) { views::write_runs(o, reply); });
}

// Every label is padded to ten columns ("replicas:" plus one space). A missing status falls back
// to phase "?", version v0 and zero ready replicas, so a spec of 3 prints "0/3".
TEST(StatusLines, DefaultsWhenStatusIsMissingOrIllTyped) {
    EXPECT_EQ(status_lines("web", parse(R"({"spec":{"replicas":3}})")),
              (std::vector<std::string>{"app:      web", "phase:    ?", "version:  v0",
                                        "replicas: 0/3"}));
    // A numeric url, an unsigned value above i64, a fractional version: all absent.
    EXPECT_EQ(
        status_lines(
            "w",
            parse(
                R"({"status":{"phase":"Running","currentVersion":4.5,"replicasReady":9223372036854775808,
                               "url":7,"message":"ok"},"spec":{"replicas":"2"}})")),
        (std::vector<std::string>{"app:      w", "phase:    Running", "version:  v0",
                                  "replicas: 0/0", "message:  ok"}));
    // The url and message lines appear only when they are present as strings; here twelve becomes
    // "v12" and two ready of two desired prints "2/2".
    EXPECT_EQ(status_lines(
                  "w", parse(R"({"status":{"currentVersion":12,"replicasReady":2,"url":"https://x"},
                                               "spec":{"replicas":2}})")),
              (std::vector<std::string>{"app:      w", "phase:    ?", "version:  v12",
                                        "replicas: 2/2", "url:      https://x"}));
    // Nothing at all in JSON mode.
    test::Captured c;
    // In JSON mode the status view writes nothing to standard output.
    views::write_status(Output("status", true, c.out, c.err), "w", parse("{}"));
    EXPECT_EQ(c.out_text(), "");
}

// The version is padded to four code points and the outcome to ten, each followed by one space;
// the image is followed by two spaces and then the creator. A longer value such as "v1234" is kept
// whole and shifts the later columns. "échoué" counts as 6 code points rather than 8 bytes, so it
// gets 4 padding spaces, 1 separator and 2 after the empty image.
TEST(ReleaseAndRunLines, PadByCodePointsAndNeverCut) {
    EXPECT_EQ(release_lines(parse(R"([
        {"version":12,"outcome":"succeeded","image":"img","createdBy":"ci"},
        {"version":3,"image":"i2"},
        {"version":1234,"outcome":"rolled-back-now","image":"x","createdBy":"é"},
        {"outcome":"échoué"}])")),
              (std::vector<std::string>{"v12  succeeded  img  ci", "v3   ?          i2  ",
                                        "v1234 rolled-back-now x  é", "v0   échoué       "}));
    // A reply that is not an array gives no lines.
    EXPECT_TRUE(release_lines(parse(R"({"version":1})")).empty());
    // Run names are padded to 28 code points before one space and the status. "ünïcödé" counts as
    // 7, so it gets 21 spaces. An element that is not an object prints an empty name and "?".
    EXPECT_EQ(run_lines(parse(R"([{"name":"job-12345","status":"Done"},{"name":"ünïcödé"},7])")),
              (std::vector<std::string>{"job-12345" + std::string(19, ' ') + " Done",
                                        "ünïcödé" + std::string(21, ' ') + " ?",
                                        std::string(28, ' ') + " ?"}));
    EXPECT_TRUE(run_lines(parse("null")).empty());
    // A column is padded by what the terminal is shown: an escaped control counts as its
    // escape.
    EXPECT_EQ(run_lines(parse(R"([{"name":"a\u001bb","status":"\u202eDone"}])")),
              (std::vector<std::string>{"a\\u{1b}b" + std::string(20, ' ') + " \\u{202e}Done"}));
}

TEST(OpenUrl, OnlyWebSchemesAreBrowsable) {
    for (const char* url : {"http://a", "https://a", "HTTPS://a", "HtTp://a"})
        EXPECT_TRUE(views::browsable_url(url)) << url;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "-https://a", "https:/a",
                            "ftp://a", "", " https://a", "smb://host/share"}) {
        EXPECT_FALSE(views::browsable_url(url)) << url;
    }
}

// Only "--" words at the very start are dropped, as many as appear there. A "--" after another
// word is kept, and "---" is not a separator.
TEST(RunWords, DropsOnlyTheLeadingSeparators) {
    struct Case {
        Texts in, out;
    } cases[] = {
        {{"--", "--", "echo", "hi"}, {"echo", "hi"}},
        {{"sh", "-c", "--", "x"}, {"sh", "-c", "--", "x"}},
        {{"--", "--"}, {}},
        {{}, {}},
        {{"---", "x"}, {"---", "x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(views::run_words(c.in), c.out);
    // The command array is always present. The image key appears only when an image is given, even
    // as an empty string.
    EXPECT_EQ(dump_compact(views::run_body({}, std::nullopt)), R"({"spec":{"command":[]}})");
    EXPECT_EQ(dump_compact(views::run_body({"a"}, std::string(""))),
              R"({"spec":{"command":["a"],"image":""}})");
}

TEST(RollbackBody, NullWithoutVersion) {
    // With no version given, toVersion is still sent, as JSON null.
    EXPECT_EQ(dump_compact(views::rollback_body(std::nullopt)), R"({"spec":{"toVersion":null}})");
    EXPECT_EQ(dump_compact(views::rollback_body(3)), R"({"spec":{"toVersion":3}})");
}

TEST(Events, KeyAndLineUseDefaults) {
    // The key is the integer "at", a dash, and the string "kind". A non-integer "at" becomes 0 and
    // a non-string "kind" becomes empty, so even a non-object gives "0-". A negative "at" stays as
    // written, giving "-5-K".
    EXPECT_EQ(views::event_key(parse(R"({"at":42,"kind":"K","message":"m"})")), "42-K");
    EXPECT_EQ(views::event_key(parse(R"({"kind":"K"})")), "0-K");
    EXPECT_EQ(views::event_key(parse(R"({"at":"42","kind":1})")), "0-");
    EXPECT_EQ(views::event_key(parse("[1]")), "0-");
    EXPECT_EQ(views::event_key(parse(R"({"at":-5,"kind":"K"})")), "-5-K");
    auto event_line = [](const Json& event) {
        return lines_of([&](const Output& o) { views::write_event(o, event); });
    };
    // An event line is the kind, two spaces, then the message, so an empty object still prints the
    // two spaces.
    EXPECT_EQ(event_line(parse("{}")), std::vector<std::string>{"  "});
    EXPECT_EQ(event_line(parse(R"({"kind":"Scaled","message":"to 3"})")),
              std::vector<std::string>{"Scaled  to 3"});
}

// Only the app and kind are set. The image, port and schedule stay at their defaults, which
// manifest_problems reports as missing.
AppToml manifest(const char* kind) {
    AppToml m;
    m.app = "web";
    m.kind = kind;
    return m;
}

// Problems come in a fixed order: the app name, then the image, then the check for the kind.
TEST(ManifestProblems, EachCheckInOrder) {
    AppToml ok = manifest("web");
    ok.deploy.image = "img";
    ok.http.port = 8080;
    EXPECT_TRUE(views::manifest_problems(ok).empty());

    AppToml bare = manifest("web");
    EXPECT_EQ(views::manifest_problems(bare),
              (std::vector<std::string>{"[deploy].image is required (or pass --image at deploy)",
                                        "[http].port is required for a web app"}));

    AppToml blank = ok;
    // Blanks count as missing even when they are Unicode ones such as U+3000. The port is still
    // 8080 here, so there is no port problem.
    blank.app = " \t\u3000";
    blank.deploy.image = "  ";
    EXPECT_EQ(views::manifest_problems(blank),
              (std::vector<std::string>{"`app` is required",
                                        "[deploy].image is required (or pass --image at deploy)"}));

    AppToml cron = manifest("cron");
    cron.deploy.image = "img";
    EXPECT_EQ(views::manifest_problems(cron),
              (std::vector<std::string>{"[cron].schedule is required for a cron app"}));
    // A schedule of only blanks still counts as missing, leaving the one problem.
    cron.cron.schedule = " ";
    EXPECT_EQ(views::manifest_problems(cron).size(), 1u);
    cron.cron.schedule = "*/5 * * * *";
    EXPECT_TRUE(views::manifest_problems(cron).empty());

    // Kind tests are exact: "Web" and "static" get no kind-specific check.
    EXPECT_EQ(views::manifest_problems(manifest("Web")).size(), 1u);
    // "static" gets no kind-specific check, so only the image problem is left.
    EXPECT_EQ(views::manifest_problems(manifest("static")),
              (std::vector<std::string>{"[deploy].image is required (or pass --image at deploy)"}));
}

TEST(ManifestDiff, ImageThenReplicas) {
    // With the local image left at its default, the server's image is not compared, and equal
    // replica counts give an empty diff.
    AppToml m = manifest("web");
    EXPECT_EQ(
        dump_compact(views::manifest_diff(m, parse(R"({"spec":{"replicas":1,"image":"other"}})"))),
        "[]");
    // A server object without a spec reads its replica count as 0, which differs from the local 1.
    EXPECT_EQ(dump_compact(views::manifest_diff(m, parse("{}"))),
              R"([{"field":"replicas","local":1,"server":0}])");
    m.deploy.image = "img:2";
    m.scale.replicas = 3;
    // A server image that is not a string is read as "", so it differs from "img:2". Image entries
    // come before replica entries.
    Json d = views::manifest_diff(m, parse(R"({"spec":{"replicas":1,"image":5}})"));
    EXPECT_EQ(
        dump_compact(d),
        R"([{"field":"image","local":"img:2","server":""},{"field":"replicas","local":3,"server":1}])");
    // String values are quoted in the diff line, and numbers are written bare.
    EXPECT_EQ(views::diff_line(d[0]), R"(~ image: local="img:2" server="")");
    EXPECT_EQ(views::diff_line(d[1]), "~ replicas: local=3 server=1");
    m.deploy.image = " ";
    // A local image of one blank is compared exactly as written: it matches a server image of one
    // blank and differs from "".
    EXPECT_EQ(views::manifest_diff(m, parse(R"({"spec":{"replicas":3,"image":" "}})")).size(), 0u);
    EXPECT_EQ(views::manifest_diff(m, parse(R"({"spec":{"replicas":3,"image":""}})")).size(), 1u);
}

TEST(Sizes, ThirtyColumnTable) {
    // One header line plus six sizes. The vCPU and memory columns are right-aligned so they end
    // where "vCPU" (column 19) and "MEMORY" (column 30) end. For "small-1", 8 spaces bring "250m"
    // to column 19, and 6 spaces bring "256Mi" to column 30.
    std::vector<std::string> lines = views::size_lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "SIZE           vCPU     MEMORY");
    EXPECT_EQ(lines[2], "small-1" + std::string(4, ' ') + std::string(4, ' ') + "250m" +
                            std::string(6, ' ') + "256Mi");
    for (const std::string& l : lines) EXPECT_EQ(l.size(), 30u) << l;
    // The data runs from the smallest size (100 millicores, 128 MB) to the largest (4000
    // millicores, 4096 MB).
    Json data = views::sizes_data();
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(dump_compact(data[0]), R"({"cpuMillis":100,"memoryMb":128,"name":"nano-1"})");
    EXPECT_EQ(dump_compact(data[5]), R"({"cpuMillis":4000,"memoryMb":4096,"name":"large-1"})");
}

TEST(DoctorHost, OnlyHttpsAndOnlyTheHostName) {
    struct Case {
        const char* url;
        std::optional<std::string> host;
    } cases[] = {
        {"https://app.example.com", "app.example.com"},
        {"https://app.example.com/", "app.example.com"},
        {"https://app.example.com:8443/x?y#z", "app.example.com"},
        {"https://user@app.example.com", "app.example.com"},
        {"https://[::1]:443/", "::1"},
        {"https://", ""},
        {"http://app.example.com", std::nullopt},
        {"HTTPS://app.example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(views::dns_host(c.url), c.host) << c.url;
}

}  // namespace
}  // namespace tavro::commands
