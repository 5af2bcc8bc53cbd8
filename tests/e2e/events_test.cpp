// events, once and followed: through the binary, and in-process with the 2-second
// sleep replaced so that many polls take no time.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "commands/app/app.h"
#include "harness/virtual_clock.h"

namespace {

using namespace tavro::test;  // NOLINT

using Events = AppTest;
// The events endpoint for app id a1. Each command run first lists the project's apps to resolve
// the name "web", so every run makes two calls, in that order.
const std::string kEvents = "/v1/projects/proj/apps/a1/events";

TEST_F(Events, OnceHumanAndJson) {
    // The list mixes duplicate keys, a non-object and an "at" given as text. Only the first entry
    // seen for each key is printed. An entry with no kind or no message prints empty fields around
    // the two-space separator.
    const char* list =
        R"([{"at":1,"kind":"Deployed","message":"v3 rolled out","extra":{"b":1,"a":2}},
        {"at":1,"kind":"Deployed","message":"same key, other text"},
        {"kind":"Scaled"},{"kind":"Scaled","message":"also 0-Scaled"},
        {"at":2},"not an object",{"at":"2","kind":"Warn","message":"at is text"}])";
    api.on("GET", kEvents, Reply::json(200, list));
    auto r = tavro({"events", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Keys: 1-Deployed (twice), 0-Scaled (twice), 2-, 0- (the string), 0-Warn.
    EXPECT_EQ(r.out, "Deployed  v3 rolled out\nScaled  \n  \n  \nWarn  at is text\n");
    auto j = tavro({"events", "-a", "web", "--json"});
    EXPECT_EQ(j.code, 0) << j.err;
    // JSON mode prints each kept entry whole on one line, with object keys sorted at every depth
    // (extra's b,a comes out as a,b). It ends with the envelope, whose count matches the five
    // lines printed.
    EXPECT_EQ(j.out, R"({"at":1,"extra":{"a":2,"b":1},"kind":"Deployed","message":"v3 rolled out"})"
                     "\n"
                     R"({"kind":"Scaled"})"
                     "\n"
                     R"({"at":2})"
                     "\n"
                     R"("not an object")"
                     "\n"
                     R"({"at":"2","kind":"Warn","message":"at is text"})"
                     "\n" +
                         envelope("events", R"({"app":"web","count":5})"));
    EXPECT_EQ(api.calls(), (Strings{"GET /v1/projects/proj/apps", "GET " + kEvents,
                                    "GET /v1/projects/proj/apps", "GET " + kEvents}));
}

TEST_F(Events, EmptyOrNotAList) {
    // An object is not a list of events, even when it holds an events array, so nothing prints and
    // the exit is still 0.
    api.on("GET", kEvents, Reply::json(200, R"({"events":[{"kind":"x"}]})"));
    auto r = tavro({"events", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    api.on("GET", kEvents, Reply::json(200, "[]"));
    EXPECT_EQ(tavro({"events", "-a", "web", "--json"}).out,
              envelope("events", R"({"app":"web","count":0})"));
}

TEST_F(Events, ErrorsEndTheCommand) {
    // A 500 maps to exit 1 and error code "failure", with the body's detail as the message and
    // nothing on stdout.
    api.on("GET", kEvents, Reply::json(500, R"({"detail":"reconciler offline"})"));
    auto r = tavro({"events", "-a", "web", "--json"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, error_envelope("events", "failure", "reconciler offline"));
    // An app name that does not resolve exits with 4.
    EXPECT_EQ(tavro({"events", "-a", "ghost"}).code, 4);
}

// The real binary with its real 2-second interval: one sleep, then the server fails.
TEST_F(Events, FollowEndsWithTheServersError) {
    api.on("GET", kEvents,
           {Reply::json(200, R"([{"at":5,"kind":"Pulled","message":"image"}])"),
            Reply::json(401, R"({"detail":"session revoked"})")});
    auto r = tavro({"events", "-a", "web", "-f", "--json"});
    // A 401 while following maps to exit 3 and code "auth". The event printed before it stays on
    // stdout.
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, R"({"at":5,"kind":"Pulled","message":"image"})"
                     "\n");
    EXPECT_EQ(r.err, error_envelope("events", "auth", "session revoked"));
    auto polls = api.requests("GET", kEvents);
    ASSERT_EQ(polls.size(), 2u);
    // The bounds leave slack for timer and scheduling delay around the 2000 ms interval, while
    // still proving that a real sleep came between the two polls.
    auto gap = polls[1].at - polls[0].at;
    EXPECT_GE(gap, std::chrono::milliseconds(1900));
    EXPECT_LT(gap, std::chrono::milliseconds(4000));
}

// A reader that goes away ends the follow loop at the next pause instead of polling on.
TEST_F(Events, FollowStopsWhenStdoutIsClosed) {
    api.on(
        "GET", kEvents,
        {Reply::json(200, R"([{"at":1,"kind":"A"}])"), Reply::json(200, R"([{"at":2,"kind":"B"}])"),
         Reply::json(200, R"([{"at":3,"kind":"C"}])")});
    RunOptions piped;
    piped.program = "/bin/sh";
    // head -c 1 exits after one byte and closes the pipe. The subshell echoes tavro's own status
    // to stderr, because the pipeline's status would be head's.
    auto r = tavro({"-c", std::string("('") + TAVRO_BIN +
                              "' events -a web -f; echo \"code=$?\" >&2) | head -c 1"},
                   piped);
    EXPECT_EQ(r.out, "A");
    EXPECT_NE(r.err.find("error: stdout is closed; stopped following\ncode=1\n"), std::string::npos)
        << r.err;
    // Three replies are scripted but only one poll happens: the closed stdout is seen at the first
    // pause, before a second request.
    EXPECT_EQ(api.count("GET", kEvents), 1u);
}

// `events -f | head -1` returns although no new event ever comes to be written: the
// reader that went away is seen at every pause, not only by a write.
TEST_F(Events, FollowEndsWhenTheReaderGoesAndNothingNewArrives) {
    api.on("GET", kEvents, Reply::json(200, R"([{"at":1,"kind":"A"},{"at":2,"kind":"B"}])"));
    RunOptions piped;
    piped.program = "/bin/sh";
    // A follow loop that never noticed the closed pipe would run until this limit and set
    // timed_out.
    piped.limit = std::chrono::seconds(10);
    // The word after the script becomes $0, so the shell runs the binary passed in that slot.
    auto r = tavro({"-c", "(\"$0\" events -a web -f; echo \"code=$?\" >&2) | head -n 1",
                    TAVRO_QUICK_SLEEP_PROBE_BIN},
                   piped);
    EXPECT_FALSE(r.timed_out);
    // The single scripted reply repeats on every poll, so nothing new is written after B. The stop
    // must therefore come from the check at the pause.
    EXPECT_EQ(r.out, "A  \n");
    EXPECT_TRUE(r.err.ends_with("error: stdout is closed; stopped following\ncode=1\n")) << r.err;
}

// In-process: the follow loop over many polls, on a virtual clock that records the sleeps
// instead of sleeping.
class EventsFollowInProcess : public InProcessTest {
  protected:
    // The token and API base go in through the environment, so the in-process command
    // authenticates against the fake API.
    void SetUp() override { env.set("TAVRO_API_TOKEN", "svc-key").set("TAVRO_API", api.base()); }
    // Runs `events --follow` in-process with the output captured; returns (stdout, result).
    std::pair<std::string, tavro::Result<void>> follow(bool json) {
        tavro::cli::Cli cli;
        cli.json = json;
        cli.project = "proj";
        cli.app = "web";
        cli.cmd = tavro::cli::cmd::Events{true};
        Captured streams;
        tavro::Output o("events", json, streams.out, streams.err);
        tavro::Result<void> s = tavro::commands::run(cli, tavro::cli::cmd::Events{true}, o);
        return {streams.out_text(), std::move(s)};
    }
    // Each interval the follow loop asks to sleep is appended to clock.sleeps instead of being
    // waited out.
    VirtualClock clock;
};

TEST_F(EventsFollowInProcess, PrintsEachEventOnceAcrossPolls) {
    api.on("GET", "/v1/projects/proj/apps",
           Reply::json(200, R"([{"metadata":{"id":"a1"},"spec":{"name":"web"}}])"));
    // Traced: poll 1 prints A. Poll 2 repeats key 1-A (suppressed despite the new text) and adds
    // B. Poll 3 is not a list, so it prints nothing but does not end the loop. Poll 4 adds C. Poll
    // 5 holds only keys already seen. Poll 6's 502 ends the command.
    api.on(
        "GET", kEvents,
        {Reply::json(200, R"([{"at":1,"kind":"A","message":"first"}])"),
         Reply::json(
             200,
             R"([{"at":1,"kind":"A","message":"again"},{"at":2,"kind":"B","message":"second"}])"),
         Reply::json(200, R"({"not":"a list"})"),
         Reply::json(200, R"([{"at":3,"kind":"C","message":"third"}])"),
         Reply::json(200, R"([{"at":2,"kind":"B","message":"back again"},{"at":1,"kind":"A"}])"),
         Reply::text(502, "bad gateway")});
    auto [out, status] = follow(false);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, tavro::Exit::Failure);
    // A plain-text body carries no detail, so the message is built from the status line.
    EXPECT_EQ(status.error().message, "HTTP 502 Bad Gateway");
    EXPECT_EQ(out, "A  first\nB  second\nC  third\n");
    EXPECT_EQ(api.count("GET", kEvents), 6u);
    // Six polls with a pause between each pair give five 2000 ms sleeps. None follows the failing
    // poll.
    EXPECT_EQ(clock.sleeps,
              std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(2000)));
    // The app is looked up once, not on every poll.
    EXPECT_EQ(api.count("GET", "/v1/projects/proj/apps"), 1u);
}

TEST_F(EventsFollowInProcess, JsonLinesAndNoEnvelope) {
    api.on("GET", "/v1/projects/proj/apps",
           Reply::json(200, R"([{"metadata":{"id":"a1"},"spec":{"name":"web"}}])"));
    api.on("GET", kEvents,
           {Reply::json(200, R"([{"at":1,"kind":"A"}])"),
            Reply::json(200, R"([{"at":1,"kind":"A"},{"at":9,"kind":"Z"}])"),
            Reply::json(404, R"({"detail":"app deleted"})")});
    auto [out, status] = follow(true);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, tavro::Exit::NotFound);
    // Follow mode in JSON prints one line per new event and no envelope, even when it ends in
    // error.
    EXPECT_EQ(out, R"({"at":1,"kind":"A"})"
                   "\n"
                   R"({"at":9,"kind":"Z"})"
                   "\n");
    EXPECT_EQ(clock.sleeps.size(), 2u);
}

}  // namespace
