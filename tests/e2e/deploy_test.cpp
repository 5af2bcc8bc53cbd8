// `tavro deploy` against a scripted platform: the requests, the events in both modes and
// every way the wait can end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;

// The expected POST body in expect_requests comes from this manifest. cpuMillis 250 and memoryMb
// 256 are not set here, so they appear in the body without coming from the file.
const char* kManifest =
    "app = \"shop\"\n"
    "project = \"proj\"\n"
    "[deploy]\nimage = \"shop:1\"\n"
    "[http]\nport = 8080\n"
    "[scale]\nreplicas = 2\nsize = \"small-1\"\n";

const char* kAppsPath = "/v1/projects/proj/apps";
// a1 is the id that the POST reply in SetUp returns; progress is polled with GET on this path.
const char* kAppPath = "/v1/projects/proj/apps/a1";

// Builds a 200 app reply with a phase and a ready count. message and url are added only when
// non-null, so tests can show how absent fields are printed.
Reply status(const std::string& phase, int ready, const char* message = nullptr,
             const char* url = nullptr) {
    Json s{{"phase", phase}, {"replicasReady", ready}};
    if (message) s["message"] = message;
    if (url) s["url"] = url;
    return Reply::json(200, Json{{"metadata", {{"id", "a1"}}}, {"status", s}});
}

class DeployTest : public TavroTest {
  protected:
    // Every test starts logged in with the manifest in the working directory, and the POST reply's
    // currentVersion 3 shows as "v3".
    void SetUp() override {
        login();
        write_file(cwd / "app.toml", kManifest);
        api.on("POST", kAppsPath,
               Reply::json(200, R"J({"metadata":{"id":"a1"},"status":{"currentVersion":3}})J"));
    }

    // Checks the exact sequence: one POST, then polls GETs, each carrying the session token.
    // ASSERT_EQ on the size stops the test before indexing past the end.
    void expect_requests(std::size_t polls) {
        auto all = api.requests();
        ASSERT_EQ(all.size(), 1 + polls);
        EXPECT_EQ(all[0].method, "POST");
        EXPECT_EQ(all[0].path, kAppsPath);
        EXPECT_EQ(all[0].header("Authorization"), "Bearer " + session_token);
        EXPECT_EQ(
            all[0].json(),
            Json::parse(
                R"J({"spec":{"cpuMillis":250,"env":{},"httpPort":8080,"image":"shop:1","kind":"web",)J"
                R"J("memoryMb":256,"name":"shop","replicas":2,"size":"small-1"}})J"));
        for (std::size_t i = 1; i <= polls; ++i) {
            EXPECT_EQ(all[i].method, "GET");
            EXPECT_EQ(all[i].path, kAppPath);
            EXPECT_EQ(all[i].header("Authorization"), "Bearer " + session_token);
        }
    }
};

TEST_F(DeployTest, ConvergesInHumanMode) {
    api.on("GET", kAppPath, status("Running", 2, nullptr, "https://shop.example"));
    // -a has no effect on deploy; a timeout beyond the clock's range saturates.
    RunResult r = tavro({"deploy", "-a", "other", "--timeout", "9000000000000000h"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "→ deploying shop v3 …\n"
              "  Running (2 ready)\n"
              "✓ shop is Running. URL: https://shop.example\n");
    EXPECT_EQ(r.err, "");
    // The requests still target project proj and app shop, despite -a other.
    expect_requests(1);
}

TEST_F(DeployTest, JsonEventsThenOneEnvelope) {
    // The two replies are returned in turn, so the first poll sees Starting and the second sees
    // Running.
    api.on("GET", kAppPath, {status("Starting", 0, "pulling"), status("Running", 2, nullptr, "")});
    RunResult r = tavro({"--json", "deploy"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Each poll produces one event line before the final envelope. An empty url stays "" in the
    // envelope rather than being dropped.
    EXPECT_EQ(
        r.out,
        R"J({"data":{"app":"shop","phase":"deploying","version":3},"event":"deploy"})J"
        "\n"
        R"J({"data":{"message":"pulling","phase":"Starting","replicasReady":0},"event":"deploy"})J"
        "\n"
        R"J({"data":{"message":"","phase":"Running","replicasReady":2},"event":"deploy"})J"
        "\n"
        R"J({"command":"deploy","data":{"app":"shop","id":"a1","phase":"Running","url":"","version":3},"ok":true})J"
        "\n");
    EXPECT_EQ(r.err, "");
    expect_requests(2);
}

TEST_F(DeployTest, RunningWithoutUrl) {
    // A currentVersion of 1.5 is not an integer and shows as v0. A status with no url prints no
    // URL in human mode and gives url null in JSON.
    api.on("POST", kAppsPath,
           Reply::json(200, R"J({"metadata":{"id":"a1"},"status":{"currentVersion":1.5}})J"));
    api.on("GET", kAppPath, status("Running", 1));
    RunResult r = tavro({"deploy"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "→ deploying shop v0 …\n  Running (1 ready)\n✓ shop is Running.\n");
    r = tavro({"--json", "deploy"});
    EXPECT_NE(
        r.out.find(
            R"J({"command":"deploy","data":{"app":"shop","id":"a1","phase":"Running","url":null,"version":0},"ok":true})J"),
        std::string::npos)
        << r.out;
}

TEST_F(DeployTest, FailedEndsWithSix) {
    api.on("GET", kAppPath, status("Failed", 0, "container crashed"));
    RunResult r = tavro({"deploy"});
    // A Failed phase exits 6. The message goes to stderr after "error: ", and in JSON mode a
    // deploy_failed envelope is written to stderr.
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.out, "→ deploying shop v3 …\n  Failed (0 ready) — container crashed\n");
    EXPECT_EQ(r.err, "error: container crashed\n");

    r = tavro({"--json", "deploy"});
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(
        r.err,
        R"J({"command":"deploy","error":{"code":"deploy_failed","message":"container crashed"},"ok":false})J"
        "\n");

    // With no message in the status, the error falls back to "deploy failed".
    api.on("GET", kAppPath, Reply::json(200, R"J({"status":{"phase":"Failed"}})J"));
    r = tavro({"deploy"});
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.err, "error: deploy failed\n");
}

TEST_F(DeployTest, TimesOutWithSeven) {
    // An empty status shows as phase Unknown with 0 ready, and reaching the 1s deadline exits 7.
    api.on("GET", kAppPath, Reply::json(200, R"J({"status":{}})J"));
    RunResult r = tavro({"deploy", "--timeout", "1s"});
    EXPECT_EQ(r.code, 7);
    // One status line for an unchanged state, then a second poll at the deadline.
    EXPECT_EQ(r.out, "→ deploying shop v3 …\n  Unknown (0 ready)\n");
    EXPECT_EQ(r.err, "error: app did not converge (last phase: Unknown)\n");
    expect_requests(2);
}

TEST_F(DeployTest, DetachReturnsAfterThePost) {
    // --detach stops right after the POST with no GET, and an unparsable --timeout such as "abc"
    // is not rejected in this mode.
    RunResult r = tavro({"--json", "deploy", "--detach", "--timeout", "abc"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        R"J({"data":{"app":"shop","phase":"deploying","version":3},"event":"deploy"})J"
        "\n"
        R"J({"command":"deploy","data":{"app":"shop","detached":true,"id":"a1","version":3},"ok":true})J"
        "\n");
    expect_requests(0);

    api.clear_requests();
    r = tavro({"deploy", "--detach"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "→ deploying shop v3 …\n");
}

TEST_F(DeployTest, ReplyWithoutIdIsAFailure) {
    // A numeric metadata.id counts as missing: exit 1, nothing on stdout and no polling.
    api.on("POST", kAppsPath, Reply::json(200, R"J({"metadata":{"id":7}})J"));
    RunResult r = tavro({"deploy"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: deploy response missing id\n");
    expect_requests(0);
}

TEST_F(DeployTest, ImageOverrideAndErrorsOfThePost) {
    api.on("POST", kAppsPath, Reply::json(422, R"J({"detail":"image not allowed"})J"));
    // The --image value is sent untrimmed, and a 422 reply's detail becomes the error with exit 2.
    RunResult r = tavro({"deploy", "--image", " other:2 "});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "error: image not allowed\n");
    auto posts = api.requests("POST", kAppsPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].json()["spec"]["image"], " other:2 ");

    api.clear_requests();
    // A value of only spaces counts as no image, even though the manifest sets one, and nothing is
    // sent.
    r = tavro({"deploy", "--image", "  "});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "error: no image — set [deploy].image in app.toml or pass --image\n");
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(DeployTest, ManifestIsRequired) {
    std::remove((cwd / "app.toml").c_str());
    // With no app.toml the run exits 4, even when --project and -a are given.
    RunResult r = tavro({"deploy", "--project", "proj", "-a", "shop"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: no app.toml in the current directory (run `tavro init`)\n");

    // A port given as a string fails the manifest's type check: exit 2, with the TOML parser's
    // diagnostic passed through unchanged.
    write_file(cwd / "app.toml", "app = \"shop\"\n[http]\nport = \"8080\"\n");
    r = tavro({"deploy", "--project", "proj"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "error: invalid app.toml: TOML parse error at line 3, column 8\n"
              "  |\n"
              "3 | port = \"8080\"\n"
              "  |        ^^^^^^\n"
              "invalid type: string \"8080\", expected i64\n"
              "\n");
    EXPECT_TRUE(api.requests().empty());
}

// A directory, a FIFO and a non-UTF-8 file each count as no manifest, with exit 4 and no request
// made.
TEST_F(DeployTest, OnlyARegularUtf8FileIsAManifest) {
    const std::string path = cwd / "app.toml";
    std::remove(path.c_str());
    ::mkdir(path.c_str(), 0755);
    RunResult r = tavro({"deploy"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: no app.toml in the current directory (run `tavro init`)\n");
    ::rmdir(path.c_str());

    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);  // must not hang waiting for a writer
    r = tavro({"deploy"});
    EXPECT_EQ(r.code, 4);
    EXPECT_FALSE(r.timed_out);
    std::remove(path.c_str());

    write_file(path, "app = \"caf\xE9\"\n");  // Latin-1, not UTF-8
    r = tavro({"deploy"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: no app.toml in the current directory (run `tavro init`)\n");
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(DeployTest, ProjectIsResolvedBeforeCredentials) {
    // This manifest names no project and the home has no saved one, so the project error (exit 2)
    // comes before any credentials error.
    write_file(cwd / "app.toml", "app = \"shop\"\n[deploy]\nimage = \"shop:1\"\n");
    RunOptions o;
    o.home = cwd.path;  // no saved login and no saved project
    RunResult r = tavro({"deploy"}, o);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(
        r.err,
        "error: no project — pass --project, set it in app.toml, or `tavro projects use <p>`\n");
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(DeployTest, ServiceKeyFromTheEnvironment) {
    api.on("GET", kAppPath, status("Running", 2));
    RunOptions o;
    o.home = cwd.path;  // no saved login there
    // TAVRO_API points the binary at the fake API, since no saved login supplies a base; the key
    // becomes the bearer token.
    o.env = {{"TAVRO_API_TOKEN", "svc-key-1"}, {"TAVRO_API", api.base()}};
    RunResult r = tavro({"deploy"}, o);
    EXPECT_EQ(r.code, 0) << r.err;
    auto all = api.requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].header("Authorization"), "Bearer svc-key-1");
}

}  // namespace
