// Log replies are read as text (an invalid UTF-8 sequence stands for U+FFFD), and a
// reply whose body breaks off keeps its status: in one-page mode, in follow polls and
// in context windows alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;

// One byte that is no UTF-8 (é in Latin-1) and a four-byte sequence cut after three.
const std::string kBadPage =
    "[{\"id\":\"b\",\"createdAt\":2000000000,\"message\":\"caf\xe9 \xf0\x9f\x98!\"},"
    "{\"id\":\"a\",\"createdAt\":1000000000,\"message\":\"fine\"}]";
const std::string kBadPageLines =
    "1970-01-01T00:00:01.000Z INFO   -              fine\n"
    "1970-01-01T00:00:02.000Z INFO   -              caf\xEF\xBF\xBD \xEF\xBF\xBD!\n";

class LogRepliesTest : public TavroTest {
  protected:
    void SetUp() override { login("shop"); }
    // The program with its follow pauses shortened.
    static RunOptions quick() {
        RunOptions o;
        o.program = TAVRO_QUICK_SLEEP_PROBE_BIN;
        return o;
    }
    // Runs tavro against `server` instead of the fake API.
    RunResult tavro_at(const RawServer& server, const std::vector<std::string>& args) {
        write_credentials(home.path, tavro::session::Credentials{server.base(), account,
                                                                 session_token, refresh_token});
        return tavro(args, quick());
    }
};

TEST_F(LogRepliesTest, InvalidUtf8InAPageIsReadAsText) {
    api.on("GET", "/v1/logs", Reply::json(200, kBadPage));
    RunResult r = tavro({"--json", "logs", "-a", "web", "--no-follow"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0]["id"], "a");
    EXPECT_EQ(lines[0]["message"], "fine");
    EXPECT_EQ(lines[1]["id"], "b");
    EXPECT_EQ(lines[1]["message"], "caf\xEF\xBF\xBD \xEF\xBF\xBD!");
    EXPECT_EQ(
        lines[2],
        Json::parse(
            R"({"command":"logs","data":{"cursor":null,"partial":false,"rows":2},"ok":true})"));
    EXPECT_EQ(json_lines(r.err).at(0)["rows"], 2);

    r = tavro({"logs", "-a", "web", "--no-follow", "--utc"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, kBadPageLines);
}

TEST_F(LogRepliesTest, InvalidUtf8InErrorBodiesPollsAndWindows) {
    // The error code still counts: the scan budget.
    api.on("GET", "/v1/logs",
           Reply::json(403, "{\"code\":\"quota_exceeded\",\"detail\":\"quota \xff used\"}"));
    RunResult r = tavro({"logs", "-a", "web", "--no-follow"});
    EXPECT_EQ(r.code, 9);
    EXPECT_EQ(r.err, "error: quota \xEF\xBF\xBD used\n");

    // A follow poll: its rows are printed and the stream goes on.
    api.on("GET", "/v1/logs",
           std::vector<Reply>{Reply::json(200, "[]"), Reply::json(200, kBadPage),
                              Reply::json(500, R"({"detail":"gone"})")});
    r = tavro({"logs", "-a", "web", "--utc"}, quick());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kBadPageLines);
    EXPECT_EQ(r.err, "error: gone\n");

    // A context window.
    api.on("GET", "/v1/logs", [](const Recorded& req) {
        if (req.query.find("&q=") != std::string::npos) {
            return Reply::json(200, R"([{"id":"h","resourceId":"r1","createdAt":1500000000}])");
        }
        return Reply::json(200, kBadPage);
    });
    r = tavro({"logs", "-a", "web", "-q", "x", "--context", "1s", "--utc"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, kBadPageLines);
}

TEST_F(LogRepliesTest, ErrorReplyWhoseBodyBreaksOffKeepsItsStatus) {
    struct Case {
        std::string status, partial;
        int code;
        std::string envelope;
    } cases[] = {
        {"429 Too Many Requests", R"({"detail":"slow)", 9,
         R"({"code":"budget_exhausted","message":"HTTP 429 Too Many Requests"})"},
        // What came of the body counts for nothing, complete as it may look.
        {"403 Forbidden", R"({"code":"quota_exceeded","detail":"x"})", 3,
         R"({"code":"auth","message":"HTTP 403 Forbidden"})"},
        {"404 Not Found", "", 4, R"({"code":"not_found","message":"HTTP 404 Not Found"})"},
        {"500 Internal Server Error", "<html>", 1,
         R"({"code":"failure","message":"HTTP 500 Internal Server Error"})"},
    };
    for (const auto& c : cases) {
        RawServer server({RawServer::reply(c.status, c.partial, 50)});
        RunResult r = tavro_at(server, {"--json", "logs", "--platform", "--since", "1h"});
        EXPECT_EQ(r.code, c.code) << c.status << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, R"({"command":"logs","error":)" + c.envelope +
                             R"(,"ok":false})"
                             "\n");
    }
}

TEST_F(LogRepliesTest, BrokenErrorBodyInAPollOrAWindow) {
    const std::string budget = RawServer::reply("429 Too Many Requests", "{\"det", 50);
    {
        RawServer server({RawServer::reply("200 OK", "[]"), budget});
        RunResult r = tavro_at(server, {"logs", "--platform"});
        EXPECT_EQ(r.code, 9) << r.err;
        EXPECT_EQ(r.err, "error: HTTP 429 Too Many Requests\n");
        EXPECT_EQ(server.served(), 2u);
    }
    {
        RawServer server(
            {RawServer::reply("200 OK", R"([{"id":"h","resourceId":"r1","createdAt":1500000000}])"),
             budget});
        RunResult r = tavro_at(server, {"logs", "--platform", "-q", "x", "--context", "1s"});
        EXPECT_EQ(r.code, 9) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: HTTP 429 Too Many Requests\n");
        EXPECT_EQ(server.served(), 2u);
    }
}

}  // namespace
