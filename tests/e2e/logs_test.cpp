// `tavro logs` against the fake platform: windows, scopes, rows and their meta, the
// error mapping with the scan budget, stats and SQL, context and follow.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;

// Nanoseconds per second. Every createdAt, since and until in these tests is in nanoseconds, so 2
// * kS prints as 1970-01-01T00:00:02.000Z.
constexpr std::int64_t kS = 1'000'000'000;

// Builds one log row with a fixed level, process and instance. The message goes in unescaped, so
// callers pass text that needs no JSON escaping.
std::string row(const std::string& id, std::int64_t created, const std::string& message) {
    return fmt::format(
        R"({{"id":"{}","createdAt":{},"level":"info","process":"web","instance":0,"message":"{}"}})",
        id, created, message);
}

// The query of a recorded request as key/value pairs in order.
std::vector<std::pair<std::string, std::string>> params(const Recorded& r) {
    // Pairs are kept in the order sent, and values stay percent-encoded as recorded, so tests
    // compare against forms such as "prev%201".
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t pos = 0;
    // The loop also runs when pos equals the size, so an empty query or a trailing '&' still
    // yields one pair of empty strings.
    while (pos <= r.query.size()) {
        std::size_t amp = r.query.find('&', pos);
        std::string part =
            r.query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        // A part without '=' gives its whole text as the key and an empty value.
        auto eq = part.find('=');
        out.emplace_back(part.substr(0, eq), eq == std::string::npos ? "" : part.substr(eq + 1));
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
    return out;
}

// Returns the first value for the key. The "<absent>" marker lets a test assert that a parameter
// was not sent at all, which an empty value could not show.
std::string param(const Recorded& r, const std::string& key) {
    for (const auto& [k, v] : params(r)) {
        if (k == key) return v;
    }
    return "<absent>";
}

// Each test starts logged in with "shop" as the project, so "shop" is the default scopeId unless a
// manifest or --project overrides it.
class LogsTest : public TavroTest {
  protected:
    void SetUp() override { login("shop"); }
    std::vector<Recorded> log_requests() const { return api.requests("GET", "/v1/logs"); }
    // The default argument is evaluated at the call site, so api.only gets the test line that
    // asked for the single request.
    Recorded log_request(std::source_location where = std::source_location::current()) const {
        return api.only("GET", "/v1/logs", where);
    }
};

TEST_F(LogsTest, SchemaNeedsNoLoginAndPrintsBeforeTheEnvelope) {
    // A fresh home holds no credentials, so a zero exit here shows --schema runs without a login.
    TempDir empty_home;
    RunOptions o;
    o.home = empty_home.path;
    RunResult r = tavro({"--json", "logs", "--schema"}, o);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out.rfind("{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n", 0),
        0u);
    EXPECT_NE(r.out.find("(pod-… / ctr-… / vm-…)"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with(
        "  \"type\": "
        "\"object\"\n}\n{\"command\":\"logs\",\"data\":{\"schema\":\"printed\"},\"ok\":true}\n"));
    // No request of any kind reached the fake API.
    EXPECT_TRUE(api.requests().empty());
    RunResult human = tavro({"logs", "--schema"}, o);
    EXPECT_EQ(human.code, 0);
    // Human mode prints the same schema text and leaves out only the closing envelope line.
    EXPECT_EQ(human.out + "{\"command\":\"logs\",\"data\":{\"schema\":\"printed\"},\"ok\":true}\n",
              r.out);
}

TEST_F(LogsTest, DefaultWindowNdjsonRowsAndMetaLine) {
    // The reply lists rows newest first. The expected output below has them oldest first, followed
    // by the envelope line.
    api.on(
        "GET", "/v1/logs",
        Reply::json(200, "[" + row("c", 3 * kS, "third") + "," + row("b", 2 * kS, "second") + "]"));
    // unix_now is in seconds. Taking it before and after the run brackets the default one-hour
    // window: since must lie in [(before - 3600) * kS, (after - 3600) * kS].
    const std::int64_t before = unix_now();
    RunResult r = tavro({"--json", "logs", "-a", "web", "--no-follow"});
    const std::int64_t after = unix_now();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        R"({"attributes":null,"component":null,"id":"b","instance":0,"level":"info","message":"second","node":null,)"
        R"("process":"web","resource":null,"severity":null,"source":null,"span_id":null,"stream":null,)"
        R"("time":"1970-01-01T00:00:02.000Z","trace_id":null,"ts":2000000000,"ts_observed":null,"ts_origin":null})"
        "\n"
        R"({"attributes":null,"component":null,"id":"c","instance":0,"level":"info","message":"third","node":null,)"
        R"("process":"web","resource":null,"severity":null,"source":null,"span_id":null,"stream":null,)"
        R"("time":"1970-01-01T00:00:03.000Z","trace_id":null,"ts":3000000000,"ts_observed":null,"ts_origin":null})"
        "\n"
        R"({"command":"logs","data":{"cursor":null,"partial":false,"rows":2},"ok":true})"
        "\n");
    auto reqs = log_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer " + session_token);
    const std::int64_t since = std::stoll(param(reqs[0], "since"));
    EXPECT_GE(since, (before - 3600) * kS);
    EXPECT_LE(since, (after - 3600) * kS);
    // The exact query shows parameter order, the default limit of 200 and that no until is sent
    // for an open window.
    EXPECT_EQ(
        reqs[0].query,
        fmt::format("scope=app&scopeId=shop&app=web&excludeAudit=true&limit=200&since={}", since));
    // In JSON mode stderr holds a single meta line. It has a null until, because the window is
    // open-ended.
    Json meta = Json::parse(r.err);
    EXPECT_EQ(meta["rows"], 2);
    EXPECT_EQ(meta["scope"], Json::parse(R"({"kind":"app","app":"web"})"));
    EXPECT_EQ(meta["until"], nullptr);
    EXPECT_TRUE(meta["since"].is_string());
}

TEST_F(LogsTest, HumanLinesWithUtcAndTheCostLine) {
    // 1'700'000'000'123'456'789 ns is 2023-11-14T22:13:20.123456789Z. --utc prints it to the
    // millisecond, and the 2048 scanned bytes show as 2.0 KB on the cost line.
    api.on("GET", "/v1/logs",
           Reply::json(200, "[" + row("b", 1'700'000'000'123'456'789, "hello") + "]")
               .with_header("x-tavro-log-meta",
                            R"({"segmentsListed":10,"segmentsFetched":4,"bytesScanned":2048})"));
    RunResult r = tavro({"logs", "-a", "web", "--since", "2h", "--utc"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2023-11-14T22:13:20.123Z INFO   web/0          hello\n");
    EXPECT_EQ(r.err, "1 rows · scanned 4/10 segments (2.0 KB)\n");
    RunResult plain = tavro({"logs", "-a", "web", "--since", "2h"});
    // Without --utc only the time of day is printed.
    EXPECT_EQ(plain.out, "22:13:20 INFO   web/0          hello\n");
}

TEST_F(LogsTest, CursorAndMetaHeaders) {
    // The header names differ in case between tests, so both spellings must be matched. The Link
    // target's cursor is taken verbatim, still percent-encoded.
    api.on("GET", "/v1/logs",
           Reply::json(200, "[]")
               .with_header("Link", "</v1/logs?scope=app&cursor=abc%2F1&limit=200>; rel=\"next\"")
               .with_header(
                   "X-Tavro-Log-Meta",
                   R"({"segmentsListed":3,"segmentsFetched":3,"bytesScanned":5,"partial":false})"));
    RunResult r = tavro({"--json", "logs", "-a", "web", "--cursor", "prev 1", "--until", "10:00"});
    ASSERT_EQ(r.code, 0) << r.err;
    // partial is true even though the meta header says false. A next link alone marks the page as
    // truncated.
    EXPECT_EQ(r.out,
              R"({"command":"logs","data":{"cursor":"abc%2F1","partial":true,"rows":0},"ok":true})"
              "\n");
    Json meta = Json::parse(r.err);
    EXPECT_EQ(meta["cursor"], "abc%2F1");
    EXPECT_EQ(meta["partial"], true);
    EXPECT_EQ(meta["meta"]["bytesScanned"], 5);
    auto reqs = log_requests();
    ASSERT_EQ(reqs.size(), 1u);
    // The cursor argument "prev 1" is sent encoded. Since and until are both still sent alongside
    // the cursor.
    EXPECT_EQ(param(reqs[0], "cursor"), "prev%201");
    EXPECT_NE(param(reqs[0], "since"), "<absent>");
    EXPECT_NE(param(reqs[0], "until"), "<absent>");

    // Human mode: the truncation note on the cost line.
    RunResult h = tavro({"logs", "-a", "web", "--since", "1h"});
    EXPECT_EQ(h.err,
              "0 rows · scanned 3/3 segments (5 B) · ⚠ truncated — pass --cursor to continue\n");
}

TEST_F(LogsTest, Scopes) {
    api.on("GET", "/v1/logs", Reply::json(200, "[]"));
    // Each case gives the extra arguments, the query prefix that must come right before
    // "&limit=200&", and the scope object expected in the meta line.
    struct Case {
        std::vector<std::string> args;
        std::string prefix;
        std::string kind;
    } cases[] = {
        {{"-a", "my app"},
         "scope=app&scopeId=shop&app=my%20app&excludeAudit=true",
         R"({"kind":"app","app":"my app"})"},
        {{"--all"},
         "scope=project&scopeId=shop&excludeAudit=true",
         R"({"kind":"project","project":"shop"})"},
        {{"--resource", "pod-1"},
         "scope=project&scopeId=shop&resource=pod-1&excludeAudit=true",
         R"({"kind":"resource","id":"pod-1"})"},
        {{"--all", "--resource", "pod-1"},
         "scope=project&scopeId=shop&resource=pod-1&excludeAudit=true",
         R"({"kind":"resource","id":"pod-1"})"},
        {{"--platform", "--resource", "pod-1", "--node", "n 1"},
         "scope=platform&excludeAudit=true",
         R"({"kind":"platform"})"},
        {{"--project", "other", "-a", "web", "--level", "WARN+", "-q", "a&b"},
         "scope=app&scopeId=other&app=web&excludeAudit=true",
         R"({"kind":"app","app":"web"})"},
    };
    // Requests are cleared each round, so only the last case's request is left for the checks
    // after the loop.
    for (const auto& c : cases) {
        api.clear_requests();
        std::vector<std::string> args = {"--json", "logs", "--no-follow"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = tavro(args);
        ASSERT_EQ(r.code, 0) << c.prefix << r.err;
        auto reqs = log_requests();
        ASSERT_EQ(reqs.size(), 1u);
        // Requiring "&limit=200&" right after the prefix proves that nothing else sits between
        // them. In the platform case, --resource and --node add nothing to the query.
        EXPECT_EQ(reqs[0].query.rfind(c.prefix + "&limit=200&", 0), 0u) << reqs[0].query;
        EXPECT_EQ(Json::parse(r.err)["scope"], Json::parse(c.kind));
    }
    Recorded last = log_request();
    // From the last case: --level WARN+ becomes severityMin=13, and -q "a&b" is encoded as a%26b.
    EXPECT_EQ(param(last, "severityMin"), "13");
    EXPECT_EQ(param(last, "q"), "a%26b");
}

TEST_F(LogsTest, ManifestGivesProjectAndAppAndABrokenOneIsIgnored) {
    api.on("GET", "/v1/logs", Reply::json(200, "[]"));
    // The manifest's project and app win over the logged-in project "shop".
    write_file(cwd / "app.toml", "app = \"api\"\nproject = \"store\"\n");
    RunResult r = tavro({"logs", "--no-follow"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(log_request().query.rfind("scope=app&scopeId=store&app=api&", 0), 0u);

    api.clear_requests();
    // A manifest that does not parse counts as no manifest. Without -a this is a usage error (code
    // 2). With -a, scopeId falls back to the login's project.
    write_file(cwd / "app.toml", "this is not toml [");
    r = tavro({"logs", "--no-follow"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "error: no app — pass -a/--app or run inside a directory with an app.toml\n");
    r = tavro({"logs", "--no-follow", "-a", "web"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(log_request().query.rfind("scope=app&scopeId=shop&app=web&", 0), 0u);
}

TEST_F(LogsTest, FollowsByDefaultUntilAPollFails) {
    // Without --no-follow the command follows. Two empty polls and then a 429 end the run with the
    // budget code 9.
    api.on("GET", "/v1/logs",
           std::vector<Reply>{Reply::json(200, "[]"), Reply::json(200, "[]"),
                              Reply::json(429, R"({"detail":"budget gone"})")});
    RunOptions fast;
    // This build pauses only briefly between polls, so three requests finish quickly.
    fast.program = TAVRO_QUICK_SLEEP_PROBE_BIN;
    const std::int64_t before = unix_now();
    RunResult r = tavro({"logs", "-a", "web"}, fast);
    EXPECT_EQ(r.code, 9);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: budget gone\n");
    auto reqs = log_requests();
    ASSERT_EQ(reqs.size(), 3u);
    // No row printed yet: the polls start one nanosecond after the current time.
    const std::int64_t since = std::stoll(param(reqs[1], "since"));
    EXPECT_GE(since, before * kS + 1);
    EXPECT_LE(since, unix_now() * kS + 1);
    EXPECT_EQ(param(reqs[2], "since"), param(reqs[1], "since"));
}

// The shipped program polls every 2 seconds: no variable of its environment shortens the
// pause, not even one that once did.
TEST_F(LogsTest, FollowPollsEveryTwoSecondsWhateverTheEnvironment) {
    // The default program is used here. Although TAVRO_TEST_FOLLOW_POLL_MS is set to 20, the gap
    // must still be about two seconds; the upper bound allows for scheduling.
    api.on("GET", "/v1/logs",
           std::vector<Reply>{Reply::json(200, "[]"), Reply::json(500, R"({"detail":"gone"})")});
    RunResult r = tavro({"logs", "-a", "web"}, options({{"TAVRO_TEST_FOLLOW_POLL_MS", "20"}}));
    EXPECT_EQ(r.code, 1);
    auto reqs = log_requests();
    ASSERT_EQ(reqs.size(), 2u);
    const auto gap = reqs[1].at - reqs[0].at;
    EXPECT_GE(gap, std::chrono::milliseconds(1900));
    EXPECT_LT(gap, std::chrono::milliseconds(4000));
}

TEST_F(LogsTest, ErrorMappingWithTheScanBudget) {
    // Each case pairs a reply with the expected exit code and error envelope.
    struct Case {
        Reply reply;
        int code;
        std::string envelope;
    } cases[] = {
        {Reply::json(429, "{}"), 9,
         R"({"code":"budget_exhausted","message":"HTTP 429 Too Many Requests"})"},
        {Reply::json(403, R"({"code":"quota_exceeded","detail":"scan quota used up"})"), 9,
         R"({"code":"budget_exhausted","message":"scan quota used up"})"},
        {Reply::json(400, R"({"code":"scan_budget"})"), 9,
         R"({"code":"budget_exhausted","message":"HTTP 400 Bad Request"})"},
        {Reply::json(403, R"({"detail":"no access"})"), 3,
         R"({"code":"auth","message":"no access"})"},
        {Reply::text(502, "<html>bad</html>"), 1,
         R"({"code":"failure","message":"HTTP 502 Bad Gateway"})"},
        {Reply::json(404, R"({"detail":5})"), 4,
         R"({"code":"not_found","message":"HTTP 404 Not Found"})"},
    };
    for (const auto& c : cases) {
        // Each case installs its own reply before the run.
        api.on("GET", "/v1/logs", c.reply);
        RunResult r = tavro({"--json", "logs", "-a", "web", "--since", "1h"});
        EXPECT_EQ(r.code, c.code) << c.envelope;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, R"({"command":"logs","error":)" + c.envelope +
                             R"(,"ok":false})"
                             "\n");
    }
}

TEST_F(LogsTest, UnreachableServerIsNetwork) {
    TempDir h2;
    // Nothing is expected to listen on port 1 of the loopback address, so the request fails before
    // any HTTP status. That maps to network, code 8.
    tavro::session::Credentials c{"http://127.0.0.1:1", "acct", session_token, refresh_token};
    write_credentials(h2.path, c);
    RunOptions o;
    o.home = h2.path;
    RunResult r = tavro({"logs", "--platform", "--since", "1h"}, o);
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(r.err.rfind("error: request failed: ", 0), 0u) << r.err;
}

TEST_F(LogsTest, BodyBrokenAfterSuccessStatusIsNetwork) {
    // A 2xx status, then a body that breaks off.
    RawServer server({"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n[{\"id\":\"a\"}"},
                     {.repeat_last = false});
    TempDir h2;
    write_credentials(
        h2.path, tavro::session::Credentials{server.base(), "acct", session_token, refresh_token});
    RunOptions o;
    o.home = h2.path;
    RunResult r = tavro({"--json", "logs", "--platform", "--since", "1h"}, o);
    // A 2xx status followed by a broken body is a network failure (8), not a parse failure, and no
    // row is printed.
    EXPECT_EQ(r.code, 8) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(
                  R"({"command":"logs","error":{"code":"network","message":"request failed: )", 0),
              0u)
        << r.err;
}

TEST_F(LogsTest, ClosedStdoutStillGetsTheMetaLineOnStderr) {
    api.on("GET", "/v1/logs",
           Reply::json(200, "[" + row("b", 2 * kS, "B") + "," + row("a", kS, "A") + "]"));
    RunOptions o;
    // bash runs the program with "$0" set to TAVRO_BIN. The pipeline ends in true, whose status
    // becomes r.code, so tavro's own status comes from the echoed rc line.
    o.program = "/bin/bash";
    // The reader of the pipe is gone before the program writes its rows.
    RunResult r = tavro(
        {"-c", "{ sleep 0.3; \"$0\" --json logs -a web --since 1h; echo \"rc=$?\" >&2; } | true",
         TAVRO_BIN},
        o);
    EXPECT_EQ(r.code, 0) << r.err;
    // Rows that could not be written still count as 2 in the meta line, and tavro exits 0 in
    // one-page mode.
    EXPECT_NE(r.err.find(R"("rows":2)"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("rc=0\n")) << r.err;
}

// The largest peak resident size (KiB) of the children that have ended so far.
long children_peak_kib() {
    // RUSAGE_CHILDREN reports the largest peak among children that have been waited for, in KiB on
    // Linux. On failure this returns -1.
    rusage children{};
    return getrusage(RUSAGE_CHILDREN, &children) == 0 ? children.ru_maxrss : -1;
}

TEST_F(LogsTest, AHugeOutputIsWrittenInBoundedMemory) {
    RunOptions o;
    o.program = "/bin/sh";
    // The huge run writes hundreds of megabytes through wc, so it gets a longer time limit.
    o.limit = std::chrono::seconds(120);
    const std::vector<std::string> count_lines = {
        "-c", "exec \"$0\" --json logs -a web --no-follow | wc -l", TAVRO_BIN};
    // First one row: the peak of the program itself (large in a sanitizer build).
    api.on("GET", "/v1/logs", Reply::json(200, "[{}]"));
    RunResult r = tavro(count_lines, o);
    ASSERT_EQ(r.code, 0) << r.err;
    const long small = children_peak_kib();

    // 1.5 million rows without members in a 4.5 MB page: about 450 MB of NDJSON.
    std::string page = "[{}";
    for (int i = 1; i < 1'500'000; ++i) page += ",{}";
    page += "]";
    api.on("GET", "/v1/logs", Reply::json(200, page));
    r = tavro(count_lines, o);
    ASSERT_EQ(r.code, 0) << r.err;
    // wc counts 1,500,000 row lines plus one envelope line.
    EXPECT_EQ(r.out, "1500001\n");  // the rows and the envelope
    EXPECT_NE(r.err.find(R"("rows":1500000)"), std::string::npos) << r.err;
    // The peak may grow by less than 100 MiB over the baseline, far below the output's size.
    EXPECT_LT(children_peak_kib() - small, 100 * 1024) << "KiB more than for one row";
}

TEST_F(LogsTest, FollowEndsWhenNobodyReadsStdout) {
    api.on("GET", "/v1/logs", Reply::json(200, "[" + row("a", kS, "A") + "]"));
    RunOptions o;
    o.program = "/bin/bash";
    // Unlike one-page mode, following treats a closed stdout as an error. The echoed status is 1,
    // and no poll follows the first page.
    RunResult r = tavro({"-c", "{ sleep 0.3; \"$0\" logs -a web; echo \"rc=$?\" >&2; } | true",
                         TAVRO_QUICK_SLEEP_PROBE_BIN},
                        o);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.err.ends_with("error: stdout is closed; stopped following\nrc=1\n")) << r.err;
    EXPECT_EQ(log_requests().size(), 1u);
}

// `logs | head -1` returns although no new row ever comes to be written: the reader that
// went away is seen at every pause, not only by a write.
TEST_F(LogsTest, FollowEndsWhenTheReaderGoesAndNothingNewArrives) {
    // head keeps the first line and exits. No later poll returns new rows, so the closed pipe must
    // be noticed during a pause rather than on a write.
    api.on("GET", "/v1/logs",
           Reply::json(200, "[" + row("a", kS, "A") + "," + row("b", 2 * kS, "B") + "]"));
    RunOptions o;
    o.program = "/bin/sh";
    o.limit = std::chrono::seconds(10);
    RunResult r = tavro(
        {"-c", "(\"$0\" logs -a web; echo \"rc=$?\" >&2) | head -n 1", TAVRO_QUICK_SLEEP_PROBE_BIN},
        o);
    // timed_out stays false within the ten-second limit only if following stops by itself.
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_TRUE(r.err.ends_with("error: stdout is closed; stopped following\nrc=1\n")) << r.err;
}

TEST_F(LogsTest, BadWindowIsUsageAfterLoginAndScope) {
    // A bad --since unit is a usage error, code 2. The message names the accepted units.
    RunResult r = tavro({"logs", "-a", "web", "--since", "15M"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "error: unknown duration unit 'M' (use s/m/h/d)\n");
    r = tavro({"logs", "-a", "web", "--until", "24:00"});
    EXPECT_EQ(r.err, "error: not a time of day: '24:00'\n");
    r = tavro({"logs", "-a", "web", "-q", "x", "--context", "bad"});
    api.on("GET", "/v1/logs", Reply::json(200, "[]"));
    // The run before this one is replaced unchecked. This one has an empty page available and
    // still fails with usage code 2 on the --context value.
    r = tavro({"logs", "-a", "web", "-q", "x", "--context", "bad"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "error: not a duration or timestamp: 'bad'\n");
    TempDir nobody;
    RunOptions o;
    o.home = nobody.path;
    // With no credentials a bad window gives auth code 3, not 2, so login is checked before the
    // window is parsed.
    r = tavro({"logs", "--since", "15M"}, o);
    EXPECT_EQ(r.code, 3);
}

TEST_F(LogsTest, StatsAndSqlPrintTheRawReplyAndTheCostLine) {
    const char* stats =
        R"({"buckets":[{"total":1},{"total":2}],"meta":{"segmentsFetched":3,"segmentsListed":10,"bytesScanned":2048,"partial":true},"since":0,"total":3,"until":60000000000})";
    api.on("GET", "/v1/logs/stats", Reply::json(200, stats));
    // --buckets 30 goes out as limit=30. The reply is reprinted as parsed JSON, so the expected
    // text is its dump with keys sorted.
    RunResult r =
        tavro({"--json", "logs", "stats", "--buckets", "30", "-a", "web", "--since", "1h"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Json::parse(stats).dump() + "\n");
    // partial true in the reply's meta produces the scan-budget warning on the cost line.
    EXPECT_EQ(r.err,
              "scanned 3/10 segments (2.0 KB) · ⚠ the scan budget bit — this answer covers only "
              "part of the window\n");
    auto reqs = api.requests("GET", "/v1/logs/stats");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(
        reqs[0].query.rfind("scope=app&scopeId=shop&app=web&excludeAudit=true&limit=30&since=", 0),
        0u);

    r = tavro({"logs", "-a", "web", "stats"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Human stats draws the totals 1 and 2 as a bar scaled to the peak of 2. It spans since 0 to
    // until 60 s and closes with the total of 3 rows.
    EXPECT_EQ(
        r.out,
        "▅█\n1970-01-01T00:00:00.000Z  →  1970-01-01T00:01:00.000Z   (peak 2/bucket)\n3 rows\n");

    api.on("POST", "/v1/logs/query",
           Reply::json(200, R"({"columns":["n"],"rows":[{"n":1}],"meta":null})"));
    // For SQL the raw reply is reprinted. A null meta gives a cost line of zeros.
    r = tavro({"--json", "logs", "--platform", "sql", "select count(*) as n"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"columns":["n"],"meta":null,"rows":[{"n":1}]})"
                     "\n");
    EXPECT_EQ(r.err, "scanned 0/0 segments (0 B)\n");
    auto posts = api.requests("POST", "/v1/logs/query");
    ASSERT_EQ(posts.size(), 1u);
    Json body = posts[0].json();
    EXPECT_EQ(body["scope"], "platform");
    EXPECT_EQ(body["sql"], "select count(*) as n");
    EXPECT_TRUE(body["since"].is_number_integer());
    // The POST body carries exactly scope, sql and since.
    EXPECT_EQ(body.size(), 3u);

    r = tavro({"logs", "-a", "web", "sql", "select 1"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Human SQL prints the column names, a rule and one row per line.
    EXPECT_EQ(r.out, "n\n─\n1\n");

    api.on("POST", "/v1/logs/query", Reply::json(429, R"({"detail":"slow"})"));
    r = tavro({"logs", "-a", "web", "sql", "select 1"});
    // SQL errors go through the generic client, so a 429 exits 1 here, not 9.
    EXPECT_EQ(r.code, 1);  // the generic client: no budget code here
    EXPECT_EQ(r.err, "error: slow\n");
}

TEST_F(LogsTest, ContextAroundHitsCappedAtTwenty) {
    // 22 hits, each on its own resource, at 1000 s plus i ns.
    std::string hits = "[";
    for (int i = 0; i < 22; ++i) {
        if (i) hits += ",";
        hits +=
            fmt::format(R"({{"id":"h{}","resourceId":"r{}","createdAt":{}}})", i, i, 1000 * kS + i);
    }
    hits += "]";
    // The hit search is recognised by its q parameter. Every window request gets the same two
    // rows, w and x.
    api.on("GET", "/v1/logs", [&hits](const Recorded& r) {
        if (r.query.find("&q=timeout") != std::string::npos) return Reply::json(200, hits);
        return Reply::json(200, R"([{"id":"w","createdAt":5},{"id":"x","createdAt":)" +
                                    std::to_string(2000 * kS) + "}]");
    });
    RunResult r = tavro(
        {"--json", "logs", "-a", "web", "-q", "timeout", "--context", "30s", "--limit", "50"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto reqs = log_requests();
    // One search plus 20 windows: the last two hits get no window.
    ASSERT_EQ(reqs.size(), 21u);
    // With --context 30s, the window around the hit at 1000 s runs from 970 s to 1030 s. It uses
    // project scope filtered to the hit's resource and keeps --limit 50.
    EXPECT_EQ(
        reqs[1].query,
        fmt::format(
            "scope=project&scopeId=shop&resource=r0&excludeAudit=true&limit=50&since={}&until={}",
            970 * kS, 1030 * kS));
    EXPECT_EQ(param(reqs[20], "resource"), "r19");
    // Two distinct rows (de-duplicated across windows), oldest first, then the envelope.
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Json::parse(lines[0])["id"], "w");
    EXPECT_EQ(Json::parse(lines[1])["id"], "x");
    EXPECT_EQ(lines[2], R"({"command":"logs","data":{"context":"30s","rows":2},"ok":true})");
    // The capped hits mark the answer partial, and the meta line records only that flag.
    EXPECT_EQ(Json::parse(r.err)["partial"], true);
    EXPECT_EQ(Json::parse(r.err)["meta"], Json::parse(R"({"partial":true})"));

    // --context without -q is ignored.
    api.clear_requests();
    // Without -q, --context has no effect: one plain request and no windows.
    r = tavro({"--json", "logs", "-a", "web", "--context", "30s", "--no-follow"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(log_requests().size(), 1u);
}

TEST_F(LogsTest, FollowPollsAfterTheWatermarkAndDeduplicates) {
    // t0 is a minute in the past, so its rows fall within the --since 5m window.
    const std::int64_t t0 = (unix_now() - 60) * kS;
    api.on(
        "GET", "/v1/logs",
        std::vector<Reply>{
            Reply::json(200, "[" + row("b", t0 + 2, "B") + "," + row("a", t0 + 1, "A") + "]")
                .with_header("Link", "<x?cursor=zzz>"),
            Reply::json(200, "[" + row("c", t0 + 5, "C") + "," + row("b", t0 + 2, "B-again") +
                                 R"(,{"createdAt":3,"message":"anon"}])"),
            Reply::json(200, "[]"),
            Reply::json(200, R"([{"createdAt":3,"message":"anon"},)" + row("c", t0 + 5, "C-again") +
                                 "," + row("d", t0 + 4, "D") + "]"),
            Reply::json(500, R"({"detail":"gone"})"),
        });
    RunOptions fast;
    fast.program = TAVRO_QUICK_SLEEP_PROBE_BIN;
    RunResult r = tavro(
        {"--json", "logs", "-a", "web", "--since", "5m", "--until", "1m", "--follow", "--utc"},
        fast);
    EXPECT_EQ(r.code, 1);
    std::vector<std::string> ids;
    for (Json& line : json_lines(r.out)) {
        ids.push_back(line["id"].is_string() ? line["id"].get<std::string>()
                                             : line["message"].get<std::string>());
    }
    // "anon" appears twice because a row without an id cannot be matched.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "anon", "c", "d", "anon"}));
    auto reqs = log_requests();
    ASSERT_EQ(reqs.size(), 5u);
    // Only the first request carries until and the Link cursor. Every poll drops both.
    EXPECT_NE(param(reqs[0], "until"), "<absent>");
    for (std::size_t i = 1; i < reqs.size(); ++i) {
        EXPECT_EQ(param(reqs[i], "until"), "<absent>");
        EXPECT_EQ(param(reqs[i], "cursor"), "<absent>");
    }
    // Each poll's since is the newest createdAt seen so far plus 1: t0 + 2 gives t0 + 3, then t0 +
    // 5 gives t0 + 6. The older d (t0 + 4) and anon (3) leave it at t0 + 6.
    EXPECT_EQ(param(reqs[1], "since"), std::to_string(t0 + 3));
    EXPECT_EQ(param(reqs[2], "since"), std::to_string(t0 + 6));
    EXPECT_EQ(param(reqs[3], "since"), std::to_string(t0 + 6));
    EXPECT_EQ(param(reqs[4], "since"), std::to_string(t0 + 6));
    // One meta line per printed batch: the first page with its cursor, the polls without.
    std::vector<Json> metas = json_lines(r.err);
    // Four stderr lines: one meta per batch that printed rows (the empty poll adds none), then the
    // error envelope for the 500.
    ASSERT_EQ(metas.size(), 4u);
    EXPECT_EQ(metas[0]["cursor"], "zzz");
    EXPECT_EQ(metas[1]["cursor"], nullptr);
    EXPECT_EQ(metas[1]["meta"], nullptr);
    EXPECT_EQ(metas[1]["partial"], false);
    EXPECT_EQ(metas[1]["rows"], 2);
    EXPECT_EQ(metas[1]["until"], nullptr);
    EXPECT_EQ(metas[3],
              Json::parse(
                  R"({"command":"logs","error":{"code":"failure","message":"gone"},"ok":false})"));
}

// The last value of a key that a row repeats counts, whatever its type, in both modes: a
// message whose last value is an object is no message, a hit whose last "resourceId" is
// one no hit, a followed row whose last "id" and "createdAt" are an array and an object
// neither matched by its id nor a mark of how far the rows went.
TEST_F(LogsTest, TheLastValueOfARepeatedKeyCountsInBothModes) {
    // In duplicate keys the last value wins. Here that makes the message an object.
    const std::string message =
        R"({"id":"r1","createdAt":1714564800000000000,"level":"info","process":"web",)"
        R"("message":"first","message":{"x":1}})";
    api.on("GET", "/v1/logs", Reply::json(200, "[" + message + "]"));
    RunResult r = tavro({"logs", "-a", "web", "--no-follow", "--utc"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Human mode prints an empty message for a non-string one. 1714564800000000000 ns is
    // 2024-05-01T12:00:00Z.
    EXPECT_EQ(r.out, "2024-05-01T12:00:00.000Z INFO   web            \n");
    r = tavro({"--json", "logs", "-a", "web", "--no-follow"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(json_lines(r.out).at(0)["message"], Json::parse(R"({"x":1})"));

    // The last resourceId is an object, so the hit names no resource and gets no window.
    const std::string hits =
        R"([{"id":"h","resourceId":"r1","createdAt":1000000000000,"resourceId":{"k":1}}])";
    api.on("GET", "/v1/logs", Reply::json(200, hits));
    for (bool json : {false, true}) {
        api.clear_requests();
        std::vector<std::string> args = {"logs", "-a", "web", "-q", "x", "--context", "30s"};
        if (json) args.insert(args.begin(), "--json");
        r = tavro(args);
        ASSERT_EQ(r.code, 0) << r.err;
        // The hits alone: no window around a hit.
        EXPECT_NE(log_request().query.find("&q=x"), std::string::npos) << json;
        // Human mode prints nothing. JSON mode prints only the envelope, with 0 rows.
        EXPECT_EQ(r.out, json ? R"({"command":"logs","data":{"context":"30s","rows":0},"ok":true})"
                                "\n"
                              : "");
    }

    // The last id is an array and the last createdAt an object, so the row counts as having
    // neither an id nor a time.
    const std::string followed =
        R"({"id":"a","id":[0],"createdAt":5000000000,"createdAt":{"n":1},"message":"A"})";
    RunOptions fast;
    fast.program = TAVRO_QUICK_SLEEP_PROBE_BIN;
    for (bool json : {false, true}) {
        api.clear_requests();
        api.on("GET", "/v1/logs",
               std::vector<Reply>{Reply::json(200, "[" + followed + "]"),
                                  Reply::json(200, "[" + followed + "]"),
                                  Reply::json(500, R"({"detail":"gone"})")});
        std::vector<std::string> args = {"logs", "-a", "web", "--follow", "--utc"};
        if (json) args.insert(args.begin(), "--json");
        const std::int64_t before = unix_now();
        r = tavro(args, fast);
        EXPECT_EQ(r.code, 1) << json;
        // Printed twice: the row has no id to match.
        if (json) {
            EXPECT_EQ(json_lines(r.out).size(), 2u);
        } else {
            // With no usable time, the row prints at the epoch in both polls.
            EXPECT_EQ(r.out,
                      "1970-01-01T00:00:00.000Z INFO   -              A\n"
                      "1970-01-01T00:00:00.000Z INFO   -              A\n");
        }
        // No row had a time: the polls start one nanosecond after the current time.
        const auto reqs = log_requests();
        ASSERT_EQ(reqs.size(), 3u) << json;
        // No row gave a time, so the polls fall back to now + 1 ns.
        const std::int64_t since = std::stoll(param(reqs[1], "since"));
        EXPECT_GE(since, before * kS + 1) << json;
        EXPECT_LE(since, unix_now() * kS + 1) << json;
    }
}

// Ids holding bytes that are no UTF-8 stand for their text with U+FFFD: a followed row
// whose id is one already printed, written another way, is not printed again.
TEST_F(LogsTest, FollowMatchesIdsThatAreNoUtf8ByTheirText) {
    const std::int64_t t0 = (unix_now() - 60) * kS;
    // Builds a row whose id and message are inserted as raw bytes.
    auto with_id = [](const std::string& id, std::int64_t created, const char* message) {
        return fmt::format(R"({{"id":"{}","createdAt":{},"message":"{}"}})", id, created, message);
    };
    api.on("GET", "/v1/logs",
           std::vector<Reply>{Reply::json(200, "[" + with_id("a\xff", t0, "one") + "]"),
                              Reply::json(200, "[" + with_id("a\\ufffd", t0 + 1, "again") + "," +
                                                   with_id("a\xEF\xBF\xBD", t0 + 2, "and again") +
                                                   "," + with_id("a\xff\xff", t0 + 3, "two") + "]"),
                              Reply::json(500, R"({"detail":"gone"})")});
    RunOptions fast;
    fast.program = TAVRO_QUICK_SLEEP_PROBE_BIN;
    RunResult r = tavro({"--json", "logs", "-a", "web", "--since", "5m", "--follow"}, fast);
    EXPECT_EQ(r.code, 1);
    std::vector<std::string> messages;
    for (Json& line : json_lines(r.out)) messages.push_back(line["message"].get<std::string>());
    EXPECT_EQ(messages, (std::vector<std::string>{"one", "two"}));
    // The third request's since is the newest createdAt, t0 + 3, plus one.
    EXPECT_EQ(param(log_requests().at(2), "since"), std::to_string(t0 + 4));
}

// What the dynamic loader reported loading while `tavro` ran (LD_DEBUG=files).
std::string loader_log(const TempDir& dir) {
    std::string all;
    // glibc writes LD_DEBUG_OUTPUT files with the process id appended, so every file in the
    // directory is read. An unreadable one counts as empty.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        all += read_file(entry.path()).value_or("");
    return all;
}

TEST_F(LogsTest, HumanModeLoadsIcuOnlyForANonAsciiLevel) {
    // The reply order is reversed when printed. A row without a level shows as INFO.
    api.on("GET", "/v1/logs", Reply::json(200, R"([{"level":"warn"},{"level":"info"},{}])"));
    TempDir ascii;
    RunResult r = tavro({"logs", "-a", "web", "--no-follow"},
                        options({{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", ascii / "ld"}}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "00:00:00 INFO   -              \n00:00:00 INFO   -              \n00:00:00 WARN   - "
              "             \n");
    // The log must be non-empty; otherwise the missing libicuuc would prove nothing.
    EXPECT_NE(loader_log(ascii), "");
    EXPECT_EQ(loader_log(ascii).find("libicuuc"), std::string::npos);

    // Upper-casing "straße" needs full case mapping, which turns ß into SS. Only this non-ASCII
    // level loads libicuuc.
    api.on("GET", "/v1/logs", Reply::json(200, R"([{"level":"straße"}])"));
    TempDir wide;
    r = tavro({"logs", "-a", "web", "--no-follow"},
              options({{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", wide / "ld"}}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "00:00:00 STRASSE -              \n");
    EXPECT_NE(loader_log(wide).find("libicuuc"), std::string::npos);
}

}  // namespace
