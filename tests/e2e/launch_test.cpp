// `tavro launch`: init then deploy, against the scripted API and against the stateful
// local platform (tests/fakes).
#include <gtest/gtest.h>

#include <memory>

#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;

// An existing app.toml stops launch before it sends any request. In --json mode the result is exit
// code 5 and a "conflict" envelope on stderr, and the file keeps its old text.
TEST_F(TavroTest, LaunchRefusesAnExistingManifestAndSendsNothing) {
    login();
    write_file(cwd / "app.toml", "app = \"x\"\n");
    RunResult r = tavro({"--json", "--project", "proj", "launch", "--image", "x:1"});
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        R"J({"command":"launch","error":{"code":"conflict","message":"app.toml already exists (edit it, or delete it to re-init)"},"ok":false})J"
        "\n");
    EXPECT_TRUE(api.requests().empty());
    EXPECT_EQ(read_file(cwd / "app.toml"), "app = \"x\"\n");
}

TEST_F(TavroTest, LaunchJsonWritesBothEnvelopes) {
    login();
    // The POST reply gives the id a9 and version 1, and both reappear in the last envelope. The
    // GET reply is the app state that the deploy step reads until it is Running.
    api.on("POST", "/v1/projects/proj/apps",
           Reply::json(200, R"J({"metadata":{"id":"a9"},"status":{"currentVersion":1}})J"));
    api.on(
        "GET", "/v1/projects/proj/apps/a9",
        Reply::json(
            200,
            R"J({"status":{"phase":"Running","replicasReady":1,"url":"https://web.example"}})J"));
    RunResult r =
        tavro({"--json", "--project", "proj", "launch", "--image", "nginx:1", "--name", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Launch prints four lines. The first envelope is for writing app.toml, with kind "web" though
    // no --kind was passed. Then come two deploy events, and last an envelope that joins the
    // POST's id and version with the GET's phase and url.
    EXPECT_EQ(
        r.out,
        R"J({"command":"launch","data":{"app":"web","file":"app.toml","kind":"web"},"ok":true})J"
        "\n"
        R"J({"data":{"app":"web","phase":"deploying","version":1},"event":"launch"})J"
        "\n"
        R"J({"data":{"message":"","phase":"Running","replicasReady":1},"event":"launch"})J"
        "\n"
        R"J({"command":"launch","data":{"app":"web","id":"a9","phase":"Running","url":"https://web.example","version":1},"ok":true})J"
        "\n");
    auto posts = api.requests("POST", "/v1/projects/proj/apps");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].json()["spec"]["image"], "nginx:1");
    // Port 8080 is sent though no port was given on the command line.
    EXPECT_EQ(posts[0].json()["spec"]["httpPort"], 8080);
    auto written = read_file(cwd / "app.toml");
    ASSERT_TRUE(written);
    // The manifest written to disk records the image that was deployed.
    EXPECT_NE(written->find("image = \"nginx:1\""), std::string::npos);
}

// The stateful local platform, started as its own process on a free port.
class LocalPlatformTest : public ::testing::Test {
  protected:
    // The platform and every tavro run share this home path.
    TempDir home;
    TempDir cwd;
    std::unique_ptr<Process> platform;
    std::string base;

    void SetUp() override {
        RunOptions o;
        o.program = TAVRO_FAKE_PLATFORM_BIN;
        o.home = home.path;
        o.limit = std::chrono::seconds(60);
        platform = std::make_unique<Process>(
            std::vector<std::string>{"--polls", "1", "--token", "key-1"}, o);
        ASSERT_TRUE(platform->wait_for_out("\n")) << platform->err();
        std::string port = platform->out();
        port.pop_back();
        base = "http://127.0.0.1:" + port;
    }

    RunResult tavro(const std::vector<std::string>& args) {
        RunOptions o;
        o.home = home.path;
        o.cwd = cwd.path;
        o.env = {{"TAVRO_API_TOKEN", "key-1"}, {"TAVRO_API", base}};
        return run_tavro(args, o);
    }
};

// The second run shares cwd, so deploy reads the app.toml written by launch and needs no --image
// or --name. The version goes from 1 to 2 under the id app-1 that the platform gave.
TEST_F(LocalPlatformTest, LaunchThenRedeploy) {
    RunResult r =
        tavro({"--project", "demo", "launch", "--image", "nginx:1.27", "--name", "hello"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "✓ Wrote app.toml for app 'hello'.\n"
              "→ deploying hello v1 …\n"
              "  Running (1 ready)\n"
              "✓ hello is Running. URL: https://hello.demo.apps.localhost\n");

    // With --detach, the final envelope carries detached:true and no phase.
    r = tavro({"--json", "--project", "demo", "deploy", "--detach"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        R"J({"data":{"app":"hello","phase":"deploying","version":2},"event":"deploy"})J"
        "\n"
        R"J({"command":"deploy","data":{"app":"hello","detached":true,"id":"app-1","version":2},"ok":true})J"
        "\n");
}

// This image makes the platform's container exit with code 1, and launch then ends with exit code
// 6 and that one error line.
TEST_F(LocalPlatformTest, AFailingImageEndsWithSix) {
    RunResult r = tavro({"--project", "demo", "launch", "--image", "acme/fail:1", "--name", "bad"});
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.err, "error: container exited with code 1\n");
}

}  // namespace
