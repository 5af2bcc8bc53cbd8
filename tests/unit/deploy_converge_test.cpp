/*
 * Tests converge_loop, the wait after a deploy that polls an app's status, prints a line or a JSON
 * event only when what it sees changes, and sleeps 2 s between polls until the app is Running, a
 * poll fails or the deadline passes. Script feeds scripted replies through a poll callback and
 * counts polls. A virtual clock records every sleep, so the tests run instantly and check the
 * exact number of sleeps. It also checks that deadline_after clamps instead of overflowing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <vector>

#include "deploy/converge.h"
#include "harness/capture.h"
#include "harness/virtual_clock.h"

namespace tavro::deploy {
namespace {

using test::read_stream;

// Null phase or message leaves that field out, so tests can show how the wait reports missing
// fields.
Json app(const char* phase, std::int64_t ready, const char* message = nullptr) {
    Json status = Json::object();
    if (phase) status["phase"] = phase;
    status["replicasReady"] = ready;
    if (message) status["message"] = message;
    return Json{{"status", status}};
}

// A scripted platform on a virtual clock that only moves when the wait sleeps.
struct Script {
    std::vector<Json> replies;
    std::size_t polls = 0;
    int sleeps = 0;

    Result<JsonDocument> run(MonoClock::time_point deadline, const Output& out) {
        test::VirtualClock clock;  // the monotonic clock starts at MonoClock::time_point{}
        auto result = converge_loop(
            [this]() -> Result<JsonDocument> {
                // Clamping the index repeats the last reply once the script runs out. Every Script
                // therefore needs at least one reply, or size() - 1 wraps around.
                const Json& r = replies[std::min(polls, replies.size() - 1)];
                ++polls;
                // A string entry stands for a failed poll: its text becomes a not_found error,
                // which the wait must pass on unchanged.
                if (r.is_string()) return fail(CliError::not_found(r.get<std::string>()));
                return JsonDocument(Json(r));
            },
            deadline, out);
        // The clock's sleeps are read here while it is still alive. Every one of them must be
        // exactly the 2 s poll interval.
        sleeps = static_cast<int>(clock.sleeps.size());
        for (auto d : clock.sleeps) EXPECT_EQ(d, std::chrono::seconds(2));
        return result;
    }
};

// Six replies give four lines, because the repeated Pending and Starting states print nothing.
// Running ends the wait on the sixth poll, after five sleeps.
TEST(Converge, StatusLinesOnlyOnChange) {
    test::Captured c;
    std::FILE* f = c.out;
    Output out("deploy", false, f, f);
    Script s{{app("Pending", 0), app("Pending", 0), app("Starting", 0, "pulling image"),
              app("Starting", 0, "pulling image"), app("Starting", 1, "pulling image"),
              app("Running", 1)}};
    auto r = s.run(MonoClock::time_point{} + std::chrono::seconds(300), out);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(json_string(r.value(), "/status/phase"), "Running");
    EXPECT_EQ(s.polls, 6u);
    EXPECT_EQ(s.sleeps, 5);
    EXPECT_EQ(read_stream(f),
              "  Pending (0 ready)\n"
              "  Starting (0 ready) — pulling image\n"
              "  Starting (1 ready) — pulling image\n"
              "  Running (1 ready)\n");
}

TEST(Converge, JsonEventsCarryPhaseReadyAndMessage) {
    test::Captured c;
    std::FILE* f = c.out;
    Output out("deploy", true, f, f);
    // The first reply has no status at all, yet its JSON event still carries all three fields:
    // phase Unknown, 0 ready and an empty message.
    Script s{{Json::object(), app("Failed", 0, "")}};
    auto r = s.run(MonoClock::time_point{} + std::chrono::seconds(300), out);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(read_stream(f),
              R"({"data":{"message":"","phase":"Unknown","replicasReady":0},"event":"deploy"})"
              "\n"
              R"({"data":{"message":"","phase":"Failed","replicasReady":0},"event":"deploy"})"
              "\n");
}

TEST(Converge, RunningOnFirstPollDoesNotSleep) {
    test::Captured c;
    std::FILE* f = c.out;
    Output out("deploy", false, f, f);
    Script s{{app("Running", 2)}};
    // The deadline is already reached at time zero, but the first poll still happens and Running
    // is accepted without any sleep.
    ASSERT_TRUE(s.run(MonoClock::time_point{}, out).ok());
    EXPECT_EQ(s.polls, 1u);
    EXPECT_EQ(s.sleeps, 0);
}

TEST(Converge, StopsAtDeadlineAfterAPoll) {
    test::Captured c;
    std::FILE* f = c.out;
    Output out("deploy", false, f, f);
    Script s{{app("Pending", 0)}};
    // A deadline one second away: poll, sleep 2 s, poll again, give up.
    auto r = s.run(MonoClock::time_point{} + std::chrono::seconds(1), out);
    // Running out of time is not an error here, and the repeated Pending prints only once.
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(s.polls, 2u);
    EXPECT_EQ(s.sleeps, 1);
    EXPECT_EQ(read_stream(f), "  Pending (0 ready)\n");
}

TEST(Converge, FailedPollEndsTheWait) {
    test::Captured c;
    std::FILE* f = c.out;
    Output out("deploy", false, f, f);
    // The second poll fails, ending the wait long before its 60 s deadline.
    Script s{{app("Pending", 0), Json("gone")}};
    auto r = s.run(MonoClock::time_point{} + std::chrono::seconds(60), out);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), CliError::not_found("gone"));
}

// 9.3 billion seconds is past what the clock can hold, so the result clamps to time_point::max. A
// count of zero gives exactly now.
TEST(Converge, DeadlineSaturates) {
    auto now = MonoClock::now();
    EXPECT_EQ(deadline_after(now, std::numeric_limits<std::int64_t>::max()),
              MonoClock::time_point::max());
    EXPECT_EQ(deadline_after(now, 9'300'000'000), MonoClock::time_point::max());
    EXPECT_EQ(deadline_after(now, 300) - now, std::chrono::seconds(300));
    EXPECT_EQ(deadline_after(now, 0), now);
}

}  // namespace
}  // namespace tavro::deploy
