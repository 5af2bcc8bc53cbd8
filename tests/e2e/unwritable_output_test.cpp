// A result that cannot be written to stdout (a full disk, here /dev/full) is no success: the
// run ends with Failure (1) and the reason on stderr. A reader that has gone (a closed pipe)
// is not the command's failure, and stays quiet.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace {

using namespace tavro::test;  // NOLINT

const std::string kNoSpace = std::string("could not write output: ") + std::strerror(ENOSPC);
const std::string kReleases = "/v1/projects/proj/apps/a1/deployments";
const std::string kEvents = "/v1/projects/proj/apps/a1/events";

class UnwritableOutput : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        api.on("GET", kReleases,
               Reply::json(200, R"([{"version":2,"outcome":"Succeeded","image":"web:2"}])"));
        api.on("GET", kEvents, Reply::json(200, R"([{"at":1,"kind":"Pulled","message":"x"}])"));
    }
    // Runs `program args` through bash with its stdout sent where `redirect` says; the exit
    // code goes to stderr as "rc=N".
    RunResult run(const std::string& redirect, std::vector<std::string> args,
                  const std::string& program = TAVRO_BIN, const std::string& argv0 = "") const {
        RunOptions o;
        o.program = "/bin/bash";
        const std::string exec = argv0.empty() ? "\"$0\"" : "exec -a " + argv0 + " \"$0\"";
        args.insert(args.begin(),
                    {"-c", "(" + exec + " \"$@\" " + redirect + "); echo \"rc=$?\" >&2", program});
        return tavro(args, o);
    }
};

TEST_F(UnwritableOutput, AFullDiskIsAFailureWithItsReason) {
    const std::string human = "error: " + kNoSpace + "\n";
    const std::string quick = TAVRO_QUICK_SLEEP_PROBE_BIN;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
        std::string program;
        std::string argv0;  // "" for the program's own
    };
    const Case cases[] = {
        {"json result",
         {"releases", "-a", "web", "--json"},
         error_envelope("releases", "failure", kNoSpace),
         TAVRO_BIN,
         ""},
        {"human listing", {"releases", "-a", "web"}, human, TAVRO_BIN, ""},
        {"raw output", {"completions", "bash"}, human, TAVRO_BIN, ""},
        {"raw output, json mode",
         {"docs", "--json"},
         error_envelope("docs", "failure", kNoSpace),
         TAVRO_BIN,
         ""},
        {"version", {"--version"}, human, TAVRO_BIN, ""},
        {"help", {"help"}, human, TAVRO_BIN, ""},
        {"followed events", {"events", "-a", "web", "-f"}, human, quick, ""},
        {"followed events, json",
         {"events", "-a", "web", "-f", "--json"},
         error_envelope("events", "failure", kNoSpace),
         quick,
         ""},
        {"credential helper", {"get"}, kNoSpace + "\n", TAVRO_BIN, "docker-credential-tavro"},
        {"credential helper, hidden command",
         {"credential-helper", "list"},
         kNoSpace + "\n",
         TAVRO_BIN,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = run(">/dev/full", c.args, c.program, c.argv0);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + "rc=1\n");
    }
    // A follow loop stops at its first pause: it does not poll a stdout that takes nothing.
    EXPECT_EQ(api.count("GET", kEvents), 2u);
}

// A reader gone before anything reached it is no failure of the command: exit 0 and no
// line, as before; a follow loop still stops with its own line.
TEST_F(UnwritableOutput, AReaderThatHasGoneStaysQuiet) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
        std::string program;
    };
    const Case cases[] = {
        {"json result", {"releases", "-a", "web", "--json"}, "rc=0\n", TAVRO_BIN},
        {"human listing", {"releases", "-a", "web"}, "rc=0\n", TAVRO_BIN},
        {"raw output", {"completions", "bash"}, "rc=0\n", TAVRO_BIN},
        {"version", {"--version"}, "rc=0\n", TAVRO_BIN},
        {"followed events",
         {"events", "-a", "web", "-f"},
         "error: stdout is closed; stopped following\nrc=1\n",
         TAVRO_QUICK_SLEEP_PROBE_BIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader has gone before the program starts.
        RunOptions o;
        o.program = "/bin/bash";
        std::vector<std::string> args = {
            "-c", "{ sleep 0.3; \"$0\" \"$@\"; echo \"rc=$?\" >&2; } | true", c.program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = tavro(args, o);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, c.err);
    }
}

// A command's own failure is the one reported, even when its output failed first; a
// command that did its work and could not say so fails all the same.
TEST_F(UnwritableOutput, TheCommandsOwnErrorComesFirst) {
    manifest("app = \"web\"\nproject = \"proj\"\n[deploy]\nimage = \"web:1\"\n");
    api.on("POST", kApps,
           Reply::json(200, R"({"metadata":{"id":"a1"},"status":{"currentVersion":3}})"));
    api.on("GET", kWeb,
           Reply::json(
               200, R"({"metadata":{"id":"a1"},"status":{"phase":"Failed","message":"crashed"}})"));
    RunResult r = run(">/dev/full", {"deploy"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "error: crashed\nrc=6\n");

    api.on("GET", kWeb,
           Reply::json(
               200, R"({"metadata":{"id":"a1"},"status":{"phase":"Running","replicasReady":1}})"));
    r = run(">/dev/full", {"deploy"});
    EXPECT_EQ(r.err, "error: " + kNoSpace + "\nrc=1\n");
    EXPECT_EQ(api.count("POST", kApps), 2u);  // the deploy was sent all the same
}

}  // namespace
