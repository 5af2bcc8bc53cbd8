// status, open, releases and runs against the fake API.
#include <gtest/gtest.h>

#include <thread>

#include "app_fixture.h"

namespace {

using namespace tavro::test;  // NOLINT

using Inspect = AppTest;

// The replicas line is status.replicasReady over spec.replicas (2/3 here). The version gets a "v"
// prefix, and labels are padded so that the values line up.
TEST_F(Inspect, StatusShowsEveryLineAndTheWholeObject) {
    const char* app = R"({"metadata":{"id":"a1"},"spec":{"replicas":3},
        "status":{"phase":"Running","currentVersion":7,"replicasReady":2,"url":"https://web.example","message":"ok"}})";
    api.on("GET", kWeb, Reply::json(200, app));
    auto r = tavro({"status", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "app:      web\nphase:    Running\nversion:  v7\nreplicas: 2/3\nurl:      "
              "https://web.example\n"
              "message:  ok\n");
    EXPECT_EQ(r.err, "");
    // Two requests are made: the apps list turns "web" into id "a1", then the app itself is
    // fetched.
    EXPECT_EQ(api.calls(),
              (Strings{"GET /v1/projects/proj/apps", "GET /v1/projects/proj/apps/a1"}));
    // Each request carries the saved session token as a Bearer header.
    EXPECT_EQ(api.only("GET", kWeb).header("Authorization"), "Bearer " + session_token);

    auto j = tavro({"status", "-a", "web", "--json"});
    EXPECT_EQ(j.code, 0) << j.err;
    // --json returns the app object unchanged inside the envelope.
    EXPECT_EQ(j.out, envelope("status", tavro::dump_compact(*tavro::parse_json(app))));
}

TEST_F(Inspect, StatusWithoutStatusMemberUsesDefaults) {
    // With no "status" member, phase is "?", version v0, and ready 0 over spec.replicas 2. The url
    // and message lines are left out, and a "url" under another key is ignored.
    api.on("GET", kWeb, Reply::json(200, R"({"spec":{"replicas":2},"x":{"url":5}})"));
    auto r = tavro({"status", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "app:      web\nphase:    ?\nversion:  v0\nreplicas: 0/2\n");
    // A non-string url and a null message drop their lines as well. Without spec, the replicas
    // line is 0/0.
    api.on("GET", kWeb,
           Reply::json(200, R"({"status":{"url":5,"message":null,"phase":"Pending"}})"));
    EXPECT_EQ(tavro({"status", "-a", "web"}).out,
              "app:      web\nphase:    Pending\nversion:  v0\nreplicas: 0/0\n");
}

TEST_F(Inspect, StatusUsesTheManifestUnlessAppIsGiven) {
    // The manifest in the working directory names app "api" (id "x9"). substr(0, 32) compares only
    // the first two lines and the start of the third.
    manifest("app = \"api\"\nproject = \"proj\"\n");
    api.on("GET", "/v1/projects/proj/apps/x9", Reply::json(200, R"({"status":{"phase":"A"}})"));
    api.on("GET", kWeb, Reply::json(200, R"({"status":{"phase":"W"}})"));
    EXPECT_EQ(tavro({"status"}).out.substr(0, 32), "app:      api\nphase:    A\nversio");
    // -a wins over the manifest's app.
    EXPECT_EQ(tavro({"status", "-a", "web"}).out.substr(0, 32),
              "app:      web\nphase:    W\nversio");
}

TEST_F(Inspect, ResolutionFailuresSendNothing) {
    // No app anywhere, then no project anywhere: the project error comes first.
    auto r = tavro({"status"});
    EXPECT_EQ(r.code, 2);
    // With a saved project but no app, the result is exit 2 and the plain usage message.
    EXPECT_EQ(r.err, "error: no app — pass -a/--app or run inside a directory with an app.toml\n");
    // Removing the saved context leaves no project anywhere. Its error is reported before the
    // missing app, as an error envelope under --json.
    std::remove(context_path(home.path).c_str());
    r = tavro({"releases", "--json"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              error_envelope(
                  "releases", "usage",
                  "no project — pass --project, set it in app.toml, or `tavro projects use <p>`"));
    EXPECT_EQ(r.out, "");
    // A project of only blanks counts as none. The last check covers all three runs: none of them
    // sent a request.
    r = tavro({"runs", "--project", " ", "-a", "web"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(Inspect, BrokenManifestIsIgnoredWhenFlagsNameTheApp) {
    // The manifest cannot be parsed, but --project and -a name everything, so it is not needed and
    // the command succeeds.
    manifest("app = [broken\n");
    api.on("GET", "/v1/projects/other/apps",
           Reply::json(200, R"([{"metadata":{"id":"q"},"spec":{"name":"web"}}])"));
    api.on("GET", "/v1/projects/other/apps/q",
           Reply::json(200, R"({"status":{"phase":"Running"}})"));
    auto r = tavro({"status", "--project", "other", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 32), "app:      web\nphase:    Running\n");
}

TEST_F(Inspect, UnknownAppAndServerErrors) {
    // A name missing from the list exits 4 and names the project. Only the list request is made.
    auto r = tavro({"status", "-a", "nope"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: app 'nope' not found in project proj\n");
    EXPECT_EQ(r.out, "");

    // A 500 maps to exit 1 and prints the server's detail.
    api.on("GET", kWeb + std::string("/deployments"), Reply::json(500, R"({"detail":"db down"})"));
    r = tavro({"releases", "-a", "web"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: db down\n");
    EXPECT_EQ(r.out, "");

    // An empty 404 body has no detail, so the message is the HTTP status line, with error kind
    // not_found.
    api.on("GET", kWeb, Reply::empty(404));
    r = tavro({"status", "-a", "web", "--json"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, error_envelope("status", "not_found", "HTTP 404 Not Found"));

    // Not logged in: Auth before any request.
    std::remove(credentials_path(home.path).c_str());
    api.clear_requests();
    // With the credentials removed, the command exits 3 before any request; the cleared list
    // confirms nothing was sent.
    r = tavro({"runs", "-a", "web"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "error: not logged in — run `tavro login` or set TAVRO_API_TOKEN\n");
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(Inspect, ReleasesTable) {
    // Version is padded to 4 characters and outcome ("?" when missing) to 10, each followed by one
    // space. v1234 and rolled-back-late overflow by one space rather than widening the column, and
    // image and createdBy are joined by two spaces.
    const char* list = R"([{"version":12,"outcome":"succeeded","image":"img","createdBy":"ci"},
        {"version":3,"image":"reg/app:1"},{"version":1234,"outcome":"rolled-back-late","image":"x","createdBy":"äb"}])";
    api.on("GET", kWeb + std::string("/deployments"), Reply::json(200, list));
    auto r = tavro({"releases", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "v12  succeeded  img  ci\nv3   ?          reg/app:1  \nv1234 rolled-back-late x  äb\n");
    auto j = tavro({"releases", "-a", "web", "--json"});
    EXPECT_EQ(j.out, envelope("releases", tavro::dump_compact(*tavro::parse_json(list))));

    // A reply that is an object, not a list, prints nothing in text mode, while --json passes it
    // through as it is.
    api.on("GET", kWeb + std::string("/deployments"), Reply::json(200, R"({"items":[]})"));
    r = tavro({"releases", "-a", "web"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tavro({"releases", "-a", "web", "--json"}).out,
              envelope("releases", R"({"items":[]})"));
}

TEST_F(Inspect, RunsTable) {
    // Names are padded to 28 columns before " status", with "?" when a field is missing.
    // "migrate-db-ünï" is 16 bytes but 14 characters and gets 14 spaces, so the width counts
    // characters.
    api.on("GET", kWeb + std::string("/runs"),
           Reply::json(
               200, R"([{"name":"job-12345","status":"Succeeded"},{"name":"migrate-db-ünï"},{}])"));
    auto r = tavro({"runs", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "job-12345" + std::string(19, ' ') + " Succeeded\n" + "migrate-db-ünï" +
                         std::string(14, ' ') + " ?\n" + std::string(28, ' ') + " ?\n");
    api.on("GET", kWeb + std::string("/runs"), Reply::json(200, "[]"));
    auto j = tavro({"runs", "-a", "web", "--json"});
    EXPECT_EQ(j.out, envelope("runs", "[]"));
    EXPECT_EQ(api.calls().back(), "GET /v1/projects/proj/apps/a1/runs");
}

// SetUp puts an xdg-open script in a temporary bin folder. The script writes its first argument,
// "|", and its argument count into the file "opened".
class Open : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        write_script(bin / "xdg-open",
                     "printf '%s|%s' \"$1\" \"$#\" > '" + (bin / "opened") + "'\n");
    }
    RunResult open(Strings args) const {
        RunOptions o;
        // bin comes first on PATH, so the script is found before any other xdg-open.
        o.env["PATH"] = bin.path + ":" + kDefaultPath;
        return tavro(args, o);
    }
    // What the stand-in opener received, waiting briefly since it is not waited for.
    std::string opened(std::chrono::milliseconds patience = std::chrono::milliseconds(2000)) const {
        auto until = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < until) {
            // Polls every 5 ms until the file has content or patience runs out, and returns empty
            // on timeout. Negative tests pass shorter waits.
            if (auto s = read_file(bin / "opened"); s && !s->empty()) return *s;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }
    TempDir bin;
};

TEST_F(Open, PrintsAndOpensAWebUrl) {
    // The URL holds a space, a query and "$(id)". Its upper-case scheme is still opened.
    api.on("GET", kWeb,
           Reply::json(200, R"J({"status":{"url":"HTTPS://web.example/a b?x=1&y=$(id)"}})J"));
    auto r = open({"open", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "HTTPS://web.example/a b?x=1&y=$(id)\n");
    // One argument, exactly the URL: no shell ever saw it.
    EXPECT_EQ(opened(), "HTTPS://web.example/a b?x=1&y=$(id)|1");
}

TEST_F(Open, JsonModePrintsTheEnvelopeOnly) {
    api.on("GET", kWeb, Reply::json(200, R"({"status":{"url":"http://web.example"}})"));
    auto r = open({"open", "-a", "web", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, envelope("open", R"({"url":"http://web.example"})"));
    // In --json mode only the envelope is printed; after 300 ms the opener has still not written
    // anything.
    EXPECT_EQ(opened(std::chrono::milliseconds(300)), "");
}

TEST_F(Open, OtherSchemesArePrintedButNotOpened) {
    // Only http and https URLs are opened. A leading "-" or any other scheme is printed but not
    // passed on.
    for (const char* url : {"file:///etc/passwd", "-https://x", "javascript:alert(1)"}) {
        api.on("GET", kWeb, Reply::json(200, tavro::Json{{"status", {{"url", url}}}}));
        auto r = open({"open", "-a", "web"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, std::string(url) + "\n");
    }
    EXPECT_EQ(opened(std::chrono::milliseconds(300)), "");
}

TEST_F(Open, NoUrlYet) {
    // A url that is not a string counts as none: exit 4, not_found, with nothing opened.
    api.on("GET", kWeb, Reply::json(200, R"({"status":{"url":42}})"));
    auto r = open({"open", "-a", "web"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: the app has no URL yet\n");
    auto j = open({"open", "-a", "web", "--json"});
    EXPECT_EQ(j.err, error_envelope("open", "not_found", "the app has no URL yet"));
    EXPECT_EQ(opened(std::chrono::milliseconds(200)), "");
}

}  // namespace
