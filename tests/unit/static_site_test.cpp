/*
 * Tests the static-site deploy step against a fake platform API serving registry settings, the app
 * list and registry tokens. The step packs the site directory, pushes it to an OCI registry and
 * reports a packed and a pushed event. Each test sets the fixture's status and body fields, then
 * calls run_step, which runs the step once in JSON mode and once in human mode inside a fresh
 * working directory. One test pushes to a real registry and reads the manifest back with skopeo.
 * The others use a fake registry to check tags and failures.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/json.h"
#include "core/output.h"
#include "deploy/static_site.h"
#include "oci_registry_fixture.h"

namespace tavro {
namespace {

using namespace tavro::testutil;

// Runs the step in a temporary working directory and captures what it prints.
struct StepRun {
    // Holds a failure until run_step stores the JSON-mode result.
    Result<std::string> result = fail(CliError::failure("not run"));
    std::vector<Json> events;  // JSON mode
    std::string human;         // human mode stdout
};

class StaticSiteStep : public ::testing::Test {
protected:
    // Proxy variables are cleared so requests to the local servers go direct; the suite's test CA
    // is exported as curl's CA bundle so TLS to the test registries verifies.
    static void SetUpTestSuite() {
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
                              "NO_PROXY", "no_proxy"}) {
            ::unsetenv(v);
        }
        ca_ = new TestCa();
        ::setenv("CURL_CA_BUNDLE", ca_->ca_pem.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete ca_;
        ::unsetenv("CURL_CA_BUNDLE");
    }

    void SetUp() override {
        char buf[4096];
        // The old directory is kept for TearDown, falling back to "/" if getcwd fails, for example
        // on a path longer than the buffer.
        old_cwd_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        work_ = std::make_unique<TempDir>();
        // Relative paths such as dist and public now resolve inside the temporary directory.
        ASSERT_EQ(::chdir(work_->path.c_str()), 0);
        api_server_ = std::make_unique<FakeServer>();
        // The handler captures this, so route reads the fixture's status and body fields at
        // request time; a test may change them right up to run_step.
        api_server_->handle([this](const httplib::Request& req, httplib::Response& res) { route(req, res); });
        manifest_.app = "web";
        manifest_.kind = "static";
    }
    void TearDown() override {
        // The working directory is restored before the temporary directory is deleted; a failed
        // chdir is ignored here.
        [[maybe_unused]] int rc = ::chdir(old_cwd_.c_str());
        api_server_.reset();
        work_.reset();
    }

    // The platform API: registry settings, app list and registry tokens.
    void route(const httplib::Request& req, httplib::Response& res) {
        // Only the project "shop", the one run_step passes, is served; any other path gets 404.
        if (req.path == "/v1/projects/shop/registry") {
            res.status = registry_status_;
            res.set_content(registry_body_, "application/json");
        } else if (req.path == "/v1/projects/shop/apps") {
            res.status = apps_status_;
            res.set_content(apps_body_, "application/json");
        } else if (req.path == "/v1/registry/token") {
            res.status = token_status_;
            res.set_content(token_body_, "application/json");
        } else {
            res.status = 404;
        }
    }

    // Both runs reach the servers, so a fake registry records requests from both, the JSON run
    // first. Only the JSON run's result and events are kept.
    StepRun run_step() {
        StepRun r;
        Api api{"http://" + api_server_->host(), "session-token"};
        for (bool json : {true, false}) {
            std::FILE* out = std::tmpfile();
            std::FILE* err = std::tmpfile();
            Output o("deploy", json, out, err);
            auto res = static_site_step(api, "shop", manifest_, o);
            std::rewind(out);
            std::string text;
            char buf[4096];
            while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
            std::fclose(out);
            std::fclose(err);
            if (json) {
                r.result = std::move(res);
                std::size_t start = 0;
                // Splits the JSON output into lines and keeps those that parse; a last line
                // without a newline has end == npos, so substr takes the rest and the loop ends.
                while (start < text.size()) {
                    std::size_t end = text.find('\n', start);
                    auto doc = parse_json(text.substr(start, end - start));
                    if (doc) r.events.push_back(*doc);
                    start = end == std::string::npos ? text.size() : end + 1;
                }
            } else {
                r.human = text;
            }
        }
        return r;
    }

    // Builds a registry-settings reply whose spec.domain is host, as given.
    std::string domain_reply(const std::string& host) { return "{\"spec\":{\"domain\":\"" + host + "\"}}"; }

    static TestCa* ca_;
    std::string old_cwd_;
    std::unique_ptr<TempDir> work_;
    std::unique_ptr<FakeServer> api_server_;
    AppToml manifest_;
    int registry_status_ = 200;
    std::string registry_body_ = "{}";
    int apps_status_ = 200;
    std::string apps_body_ = "[]";
    int token_status_ = 200;
    std::string token_body_ = "{\"token\":\"registry-token\"}";
};
// Stays null until SetUpTestSuite creates the CA.
TestCa* StaticSiteStep::ca_ = nullptr;

TEST_F(StaticSiteStep, PacksAndPushesToTheRealRegistry) {
    RealRegistry registry(*ca_, true);
    write_file("dist/index.html", "<h1>hello</h1>");
    write_file("dist/css/site.css", "body{}");
    // The domain carries a scheme and a trailing slash; the reference comes out as host/shop/web,
    // while the human line prints the domain as given followed by /shop/web.
    registry_body_ = domain_reply("https://" + registry.host() + "/");
    apps_body_ = R"([{"spec":{"name":"other"},"status":{"currentVersion":40}},
                    {"spec":{"name":"web"},"status":{"currentVersion":7}},
                    {"spec":{"name":"web"},"status":{"currentVersion":99}}])";
    StepRun r = run_step();
    ASSERT_TRUE(r.result.ok()) << r.result.error().message;
    const std::string& reference = *r.result;
    ASSERT_TRUE(reference.starts_with(registry.host() + "/shop/web@sha256:")) << reference;
    // The digest is everything after '@', such as sha256:... .
    std::string digest = reference.substr(reference.find('@') + 1);

    // Exactly two JSON events, packed then pushed; the human run's output is not parsed.
    ASSERT_EQ(r.events.size(), 2u);
    const Json& packed = r.events[0];
    EXPECT_EQ(json_string(packed, "/event"), "deploy");
    EXPECT_EQ(json_string(packed, "/data/phase"), "packed");
    EXPECT_EQ(json_i64(packed, "/data/files"), 2);
    auto bytes = json_i64(packed, "/data/bytes");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(json_string(r.events[1], "/data/phase"), "pushed");
    EXPECT_EQ(json_string(r.events[1], "/data/digest"), digest);
    EXPECT_EQ(json_string(r.events[1], "/data/reference"), reference);

    // KiB is integer division: 1500 bytes shows as 1 KiB. digest.substr(0, 19) is "sha256:" (7
    // characters) plus the first 12 hex digits.
    EXPECT_EQ(r.human, "→ packed dist — 2 files, " + std::to_string(*bytes / 1024) + " KiB compressed\n" +
                           "→ pushed https://" + registry.host() + "//shop/web @ " + digest.substr(0, 19) + "\n");

    // The first "web" in the list decides: current version 7, so the tag is v8.
    std::string raw;
    // skopeo reads the raw manifest of the v8 tag, trusting the test CA via its cert dir, with
    // HOME set to the CA directory; its output goes into raw and it must exit 0.
    ASSERT_EQ(testutil::run("HOME=" + shell_quote(ca_->dir.str()) + " skopeo inspect --raw --no-creds --cert-dir " +
                                shell_quote(ca_->cert_dir) + " docker://" + registry.host() + "/shop/web:v8 2>&1",
                            &raw),
              0)
        << raw;
    auto m = parse_json(raw);
    ASSERT_TRUE(m.has_value());
    // The manifest's single layer matches the packed event's digest and size.
    EXPECT_EQ(json_string(*m, "/layers/0/digest"), json_string(packed, "/data/digest"));
    EXPECT_EQ(json_i64(*m, "/layers/0/size"), bytes);
}

TEST_F(StaticSiteStep, NextVersionFromTheAppList) {
    FakeServer registry(ca_);
    // Every blob looks present to HEAD, so no upload is made; any other request, including
    // manifest PUTs, gets 201.
    registry.handle([](const httplib::Request& req, httplib::Response& res) {
        res.status = req.method == "HEAD" ? 200 : 201;  // blobs present, manifests accepted
    });
    registry_body_ = domain_reply(registry.host());
    write_file("dist/a", "a");
    // The tag falls back to v1 whenever no integer current version is found for an app named
    // exactly "web", even when the app list request itself fails; the step still succeeds.
    struct Case {
        int status;
        std::string body;
        std::string tag;
    } cases[] = {
        {200, "[]", "v1"},
        {200, R"([{"spec":{"name":"web"},"status":{"currentVersion":7}}])", "v8"},
        {200, R"([{"spec":{"name":"Web"},"status":{"currentVersion":7}}])", "v1"},
        {200, R"([{"spec":{"name":"web"},"status":{"currentVersion":7.5}}])", "v1"},
        {200, R"([{"spec":{"name":"web"},"status":{}}])", "v1"},
        {200, R"({"items":[]})", "v1"},
        {500, R"({"detail":"down"})", "v1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        apps_status_ = c.status;
        apps_body_ = c.body;
        // recorded() keeps growing across cases and runs, so only entries after this point are
        // looked at.
        auto before = registry.recorded().size();
        StepRun r = run_step();
        ASSERT_TRUE(r.result.ok()) << r.result.error().message;
        auto rec = registry.recorded();
        std::vector<std::string> puts;
        for (auto i = before; i < rec.size(); ++i) {
            if (rec[i].method == "PUT") puts.push_back(rec[i].target);
        }
        // The first two PUTs are the JSON run's versioned tag and then latest; the human run adds
        // its own PUTs after them.
        ASSERT_GE(puts.size(), 3u);
        EXPECT_EQ(puts[0], "/v2/shop/web/manifests/" + c.tag);
        EXPECT_EQ(puts[1], "/v2/shop/web/manifests/latest");
    }
}

TEST_F(StaticSiteStep, FailuresAndTheirExitCodes) {
    FakeServer registry(ca_);
    // Blobs look present, but every PUT fails with 500, so only the manifest step can fail.
    registry.handle([](const httplib::Request& req, httplib::Response& res) {
        res.status = req.method == "HEAD" ? 200 : 500;
    });
    const std::string no_registry =
        "this platform has no OCI registry configured, so there is nowhere to store the site artifact (an operator "
        "must set it under Admin → Registry)";
    struct Case {
        const char* label;
        std::function<void()> set;
        Exit code;
        std::string message;
    } cases[] = {
        {"no domain", [&] { registry_body_ = R"({"spec":{}})"; }, Exit::Failure, no_registry},
        {"blank domain", [&] { registry_body_ = R"({"spec":{"domain":" \t "}})"; }, Exit::Failure, no_registry},
        {"domain not a string", [&] { registry_body_ = R"({"spec":{"domain":5}})"; }, Exit::Failure, no_registry},
        {"settings request refused", [&] { registry_status_ = 403; registry_body_ = R"({"detail":"no access"})"; },
         Exit::Auth, "no access"},
        {"no site directory", [&] { registry_body_ = domain_reply(registry.host()); }, Exit::Usage,
         "dist is not a directory — set [static].dir to your build output"},
        {"empty site directory",
         [&] {
             registry_body_ = domain_reply(registry.host());
             // [static].dir replaces the default dist, which then names the site directory in the
             // messages.
             manifest_.static_site.dir = "public";
             // A directory tree holding only an empty subdirectory counts as no files.
             fs::create_directories("public/empty");
         },
         Exit::Usage, "public contains no files — nothing to deploy"},
        {"token denied",
         [&] {
             registry_body_ = domain_reply(registry.host());
             write_file("dist/a", "a");
             token_status_ = 403;
             // The token reply's body is appended to the message after the status.
             token_body_ = "denied";
         },
         Exit::Auth, "registry token denied (403 Forbidden) — do you have registry.write on shop? denied"},
        {"manifest refused",
         [&] {
             registry_body_ = domain_reply(registry.host());
             // Everything succeeds until the fake registry refuses the first manifest PUT, which
             // is the v1 tag.
             write_file("dist/a", "a");
         },
         Exit::Failure, "manifest PUT v1: HTTP 500 Internal Server Error "},
    };
    // The working directory is shared by all cases, so order matters: "no site directory" must run
    // before any case writes dist/a.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from the same settings, since the set() functions change fixture fields
        // that would otherwise carry into the next case.
        registry_status_ = 200;
        registry_body_ = "{}";
        token_status_ = 200;
        token_body_ = "{\"token\":\"t\"}";
        manifest_.static_site.dir.reset();
        c.set();
        StepRun r = run_step();
        ASSERT_FALSE(r.result.ok());
        EXPECT_EQ(r.result.error().code, c.code);
        EXPECT_EQ(r.result.error().message, c.message);
    }
}

}  // namespace
}  // namespace tavro
