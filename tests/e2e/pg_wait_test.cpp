// The readiness wait of `pg create` driven in-process against the scripted platform,
// with a virtual wall clock: the 180-second bound is reached without waiting for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "commands/pg/pg.h"
#include "harness/harness.h"
#include "harness/virtual_clock.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;

// The instance path is the one polled for its phase, and polls() counts the GETs made to it;
// kEndpoints is the endpoint list read beside each poll.
const char* kInstance = "/v1/projects/proj/service-instances/i-1";
const char* kEndpoints = "/v1/projects/proj/service-instances/i-1/endpoints";

// Builds a 200 reply whose status.phase is p, in the shape the wait reads a phase from.
Reply phase(const char* p) {
    return Reply::json(200, Json{{"status", {{"phase", p}}}});
}
// Builds a one-entry endpoint list on network n-1 with status.vip set to v; as
// ReadyWithoutAVipKeepsWaiting shows, an empty vip keeps the wait going even once the phase is
// Ready.
Reply vip(const char* v) {
    return Reply::json(
        200, Json::array({Json{{"spec", {{"network", "n-1"}}}, {"status", {{"vip", v}}}}}));
}

class PgWait : public ::testing::Test {
  protected:
    FakeApi api;
    // Every sleep time in slept_at() is this start plus the whole seconds slept before it.
    VirtualClock clock{1'700'000'000};

    // Scripts the catalog, instance list, networks and secrets that pg_create reads; each test
    // adds the instance and endpoint replies that drive the wait.
    void SetUp() override {
        clear_proxy_env();
        api.on("GET", "/v1/projects/proj/service-catalog",
               Reply::json(200, R"J([{"metadata":{"id":"off-pg"},"spec":{"name":"postgres"}}])J"));
        api.on("GET", "/v1/projects/proj/service-instances",
               Reply::json(200, R"J([{"metadata":{"id":"i-1"},"spec":{"name":"shop"}}])J"));
        api.on("GET", "/v1/projects/proj/networks",
               Reply::json(200, R"J([{"metadata":{"id":"n-1"}}])J"));
        api.on("GET", "/v1/projects/proj/secrets", Reply::json(200, "[]"));
    }

    // The virtual wall-clock time of each sleep.
    std::vector<std::int64_t> slept_at() const {
        // Each entry is the time a sleep began: for two 2-second sleeps this gives {start,
        // start+2}, and sub-second parts are dropped by the cast.
        std::vector<std::int64_t> at;
        std::int64_t t = clock.unix_start;
        for (auto d : clock.sleeps) {
            at.push_back(t);
            t += std::chrono::duration_cast<std::chrono::seconds>(d).count();
        }
        return at;
    }

    // Runs `pg create shop` (the instance and its endpoint exist) and returns the
    // result with what it printed.
    std::pair<tavro::Result<void>, std::string> create(bool json = false) {
        // Both streams are given streams.out, so the returned text holds everything printed,
        // errors included.
        Captured streams;
        tavro::Output out("pg", json, streams.out, streams.out);
        tavro::cli::pg_cmd::Create c;
        c.name = "shop";
        c.offering = "postgres";
        c.plan = "dev";
        tavro::Result<void> st =
            tavro::commands::pg_create({tavro::session::Api{api.base(), "tok"}, "proj"}, c, out);
        return {std::move(st), streams.out_text()};
    }

    std::size_t polls() const { return api.count("GET", kInstance); }
};

TEST_F(PgWait, TimesOutOnceTheWallClockPassesTheBound) {
    api.on("GET", kInstance, phase("Provisioning"));
    api.on("GET", kEndpoints, vip(""));
    auto [st, text] = create();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().code, tavro::Exit::DeployFailed);
    EXPECT_EQ(st.error().message, "timed out waiting for shop (phase Provisioning)");
    EXPECT_EQ(text, "✓ Ordered shop (postgres/dev).\n");
    // Polls at +0, +2, … +182: the poll at +180 is still inside the bound.
    EXPECT_EQ(polls(), 92u);
    // One read while wiring up the instance, then one per poll: 1 + 92.
    EXPECT_EQ(api.count("GET", kEndpoints), 1u + 92u);
    // 92 polls are separated by 91 sleeps, and the last sleep starts at +180, the last reading
    // inside the bound.
    ASSERT_EQ(slept_at().size(), 91u);
    EXPECT_EQ(slept_at().front(), 1'700'000'000);
    EXPECT_EQ(slept_at().back(), 1'700'000'180);
    // On a timeout the secrets are never listed.
    EXPECT_EQ(api.count("GET", "/v1/projects/proj/secrets"), 0u);
}

TEST_F(PgWait, TimeOutNamesTheLastPhaseEvenWhenNoneWasSeen) {
    // A phase that is a number, not a string, is read as no phase, so the message shows an empty
    // one.
    api.on("GET", kInstance, Reply::json(200, R"J({"status":{"phase":7}})J"));
    api.on("GET", kEndpoints, Reply::json(200, R"J([{"spec":{"network":"n-1"}}])J"));
    // A clock that jumps far ahead after the first poll: one poll, no sleep.
    auto [st, text] = [&] {
        Captured streams;
        tavro::Output out("pg", true, streams.out, streams.out);
        tavro::cli::pg_cmd::Create c;
        c.name = "shop";
        c.offering = "postgres";
        c.plan = "dev";
        // unix_secs reads 0 the first time and 181 after that, so the reading after the first poll
        // is already past the 180-second bound.
        struct Jumpy : VirtualClock {
            int calls = 0;
            std::int64_t unix_secs() override { return calls++ == 0 ? 0 : 181; }
        } jumpy;
        tavro::Result<void> r =
            tavro::commands::pg_create({tavro::session::Api{api.base(), "tok"}, "proj"}, c, out);
        EXPECT_TRUE(jumpy.sleeps.empty()) << "no sleep expected";
        return std::make_pair(std::move(r), streams.out_text());
    }();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().code, tavro::Exit::DeployFailed);
    EXPECT_EQ(st.error().message, "timed out waiting for shop (phase )");
    EXPECT_EQ(text, "");  // JSON mode: nothing before the error envelope
    EXPECT_EQ(polls(), 1u);
}

TEST_F(PgWait, ReadyWithoutAVipKeepsWaiting) {
    // Two sleeps fall between three polls: the Pending poll, then two Ready polls.
    api.on("GET", kInstance, {phase("Pending"), phase("Ready"), phase("Ready")});
    // The endpoint list is read once while wiring, then once per poll.
    api.on("GET", kEndpoints, {vip(""), vip(""), vip(""), vip("10.0.0.7")});
    auto [st, text] = create();
    ASSERT_TRUE(st.ok()) << st.error().message;
    EXPECT_EQ(text, "✓ Ordered shop (postgres/dev).\n✓ shop is ready at 10.0.0.7.\n");
    EXPECT_EQ(polls(), 3u);
    EXPECT_EQ(slept_at(), (std::vector<std::int64_t>{1'700'000'000, 1'700'000'002}));
}

TEST_F(PgWait, FailureAfterSomePolls) {
    api.on("GET", kInstance,
           {phase("Pending"),
            Reply::json(200, R"J({"status":{"phase":"Failed","status_message":"disk full"}})J")});
    api.on("GET", kEndpoints, vip(""));
    auto [st, text] = create();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), tavro::CliError::failure("provisioning failed: disk full"));
    EXPECT_EQ(polls(), 2u);
    EXPECT_EQ(slept_at().size(), 1u);
}

TEST_F(PgWait, AFailedPollEndsTheWait) {
    api.on("GET", kInstance, phase("Pending"));
    // The third endpoint read, which comes with the second poll, gets a 404, and its detail
    // becomes the not_found message.
    api.on("GET", kEndpoints, {vip(""), vip(""), Reply::json(404, R"J({"detail":"gone"})J")});
    auto [st, text] = create();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), tavro::CliError::not_found("gone"));
    EXPECT_EQ(polls(), 2u);
}

}  // namespace
