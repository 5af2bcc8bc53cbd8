/*
 * Tests static_site_step, which asks the platform for its registry domain, packs the site
 * directory, gets a registry token, pushes to the project's repository for the app, and returns
 * the pushed reference. The fixture serves the platform API from a FakeApi whose replies come from
 * status and body fields each test sets. run_step runs the step in JSON mode and then in human
 * mode in a temporary working directory. The registry is either a real TLS registry or a FakeApi,
 * both trusting one CA shared by the whole suite.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/json.h"
#include "core/output.h"
#include "deploy/static_site.h"
#include "harness/capture.h"
#include "harness/env.h"
#include "harness/fake_api.h"
#include "harness/files.h"
#include "harness/registry.h"
#include "harness/text.h"
#include "harness/tls.h"

namespace tavro::deploy {
namespace {

namespace fs = std::filesystem;
using namespace tavro::test;  // NOLINT
using manifest::AppToml;
using session::Api;

// Runs the step in a temporary working directory and captures what it prints.
struct StepRun {
    // The result starts as a failure so that an unfilled result is never taken for success.
    Result<std::string> result = fail(CliError::failure("not run"));
    std::vector<Json> events;  // JSON mode
    std::string human;         // human mode stdout
};

class StaticSiteStep : public ::testing::Test {
  protected:
    // A single CA is shared by every test's registries. It is deleted only after the whole suite
    // ends.
    static void SetUpTestSuite() { ca_ = new TrustedCa(); }
    static void TearDownTestSuite() { delete ca_; }

    void SetUp() override {
        // Each test works in its own temporary directory, so relative paths such as dist resolve
        // inside it.
        work_ = std::make_unique<TempDir>();
        in_work_ = std::make_unique<ScopedCwd>(work_->path);
        api_server_ = std::make_unique<FakeApi>();
        // The catch-all route reads the fixture fields at request time, so a test can change the
        // replies between runs.
        api_server_->on_prefix("*", "/", [this](const Recorded& req) { return route(req); });
        manifest_.app = "web";
        manifest_.kind = "static";
    }
    void TearDown() override {
        // The working directory is restored before the temporary directory it points into is
        // removed.
        in_work_.reset();
        api_server_.reset();
        work_.reset();
    }

    // The platform API: registry settings, app list and registry tokens.
    Reply route(const Recorded& req) {
        if (req.path == "/v1/projects/shop/registry")
            return Reply::json(registry_status_, registry_body_);
        if (req.path == "/v1/projects/shop/apps") return Reply::json(apps_status_, apps_body_);
        if (req.path == "/v1/registry/token") return Reply::json(token_status_, token_body_);
        return Reply::empty(404);
    }

    StepRun run_step() {
        StepRun r;
        Api api{api_server_->base(), "session-token"};
        // Both passes push to the same registry. The result and events come from the JSON pass,
        // and the human text from the second pass.
        for (bool json : {true, false}) {
            Captured streams;
            Output o("deploy", json, streams.out, streams.err);
            auto res = static_site_step(api, "shop", manifest_, o);
            const std::string text = streams.out_text();
            if (json) {
                r.result = std::move(res);
                r.events = json_lines(text);
            } else {
                r.human = text;
            }
        }
        return r;
    }

    // The host is spliced in without escaping, so it must not contain quotes or backslashes.
    std::string domain_reply(const std::string& host) {
        return "{\"spec\":{\"domain\":\"" + host + "\"}}";
    }

    static TrustedCa* ca_;
    std::unique_ptr<TempDir> work_;
    std::unique_ptr<ScopedCwd> in_work_;
    std::unique_ptr<FakeApi> api_server_;
    AppToml manifest_;
    int registry_status_ = 200;
    std::string registry_body_ = "{}";
    int apps_status_ = 200;
    std::string apps_body_ = "[]";
    int token_status_ = 200;
    std::string token_body_ = "{\"token\":\"registry-token\"}";
};
TrustedCa* StaticSiteStep::ca_ = nullptr;

TEST_F(StaticSiteStep, PacksAndPushesToTheRealRegistry) {
    RealRegistry registry(*ca_, true);
    write_file("dist/index.html", "<h1>hello</h1>");
    write_file("dist/css/site.css", "body{}");
    registry_body_ = domain_reply("https://" + registry.host() + "/");
    // The order matters: the first entry named web is used, not the highest version.
    apps_body_ = R"([{"spec":{"name":"other"},"status":{"currentVersion":40}},
                    {"spec":{"name":"web"},"status":{"currentVersion":7}},
                    {"spec":{"name":"web"},"status":{"currentVersion":99}}])";
    StepRun r = run_step();
    ASSERT_TRUE(r.result.ok()) << r.result.error().message;
    const std::string& reference = *r.result;
    ASSERT_TRUE(reference.starts_with(registry.host() + "/shop/web@sha256:")) << reference;
    // The digest is everything after the '@', starting with "sha256:".
    std::string digest = reference.substr(reference.find('@') + 1);

    ASSERT_EQ(r.events.size(), 2u);
    const Json& packed = r.events[0];
    EXPECT_EQ(json_string(packed, "/event"), "deploy");
    EXPECT_EQ(json_string(packed, "/data/phase"), "packed");
    // Both files are counted, including the one in a nested subdirectory.
    EXPECT_EQ(json_i64(packed, "/data/files"), 2);
    auto bytes = json_i64(packed, "/data/bytes");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(json_string(r.events[1], "/data/phase"), "pushed");
    EXPECT_EQ(json_string(r.events[1], "/data/digest"), digest);
    EXPECT_EQ(json_string(r.events[1], "/data/reference"), reference);

    // The size shows as whole KiB by integer division, and the digest is cut to 19 characters:
    // "sha256:" plus 12 hex digits.
    EXPECT_EQ(r.human, "→ packed dist — 2 files, " + std::to_string(*bytes / 1024) +
                           " KiB compressed\n" + "→ pushed https://" + registry.host() +
                           "//shop/web @ " + digest.substr(0, 19) + "\n");

    // The first "web" in the list decides: current version 7, so the tag is v8.
    std::string raw;
    ASSERT_EQ(skopeo_inspect_raw(*ca_, registry.host() + "/shop/web:v8", &raw), 0) << raw;
    auto m = parse_json(raw);
    ASSERT_TRUE(m.ok());
    // The packed event's digest and byte count are those of the single layer in the manifest
    // stored under the tag.
    EXPECT_EQ(json_string(*m, "/layers/0/digest"), json_string(packed, "/data/digest"));
    EXPECT_EQ(json_i64(*m, "/layers/0/size"), bytes);
}

TEST_F(StaticSiteStep, NextVersionFromTheAppList) {
    FakeApi registry(ca_->server());
    // HEAD returning 200 reports every blob as already present, so only manifests are PUT.
    registry.on_prefix("*", "/", [](const Recorded& req) {
        return Reply::empty(req.method == "HEAD" ? 200 : 201);  // blobs present, manifests accepted
    });
    registry_body_ = domain_reply(registry.host());
    write_file("dist/a", "a");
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
        // Requests pile up across cases, so only those made by this run are inspected.
        auto before = registry.requests().size();
        StepRun r = run_step();
        ASSERT_TRUE(r.result.ok()) << r.result.error().message;
        auto rec = registry.requests();
        std::vector<std::string> puts;
        for (auto i = before; i < rec.size(); ++i) {
            if (rec[i].method == "PUT") puts.push_back(rec[i].target);
        }
        ASSERT_GE(puts.size(), 3u);
        // The version tag is pushed first and latest second.
        EXPECT_EQ(puts[0], "/v2/shop/web/manifests/" + c.tag);
        EXPECT_EQ(puts[1], "/v2/shop/web/manifests/latest");
    }
}

TEST_F(StaticSiteStep, FailuresAndTheirExitCodes) {
    FakeApi registry(ca_->server());
    // Blobs are reported present, but every PUT fails, so any run that reaches the manifests fails
    // at the first manifest PUT.
    registry.on_prefix("*", "/", [](const Recorded& req) {
        return Reply::empty(req.method == "HEAD" ? 200 : 500);
    });
    const std::string no_registry =
        "this platform has no OCI registry configured, so there is nowhere to store the site "
        "artifact (an operator "
        "must set it under Admin → Registry)";
    struct Case {
        const char* label;
        std::function<void()> set;
        Exit code;
        std::string message;
    } cases[] = {
        {"no domain", [&] { registry_body_ = R"({"spec":{}})"; }, Exit::Failure, no_registry},
        {"blank domain", [&] { registry_body_ = R"({"spec":{"domain":" \t "}})"; }, Exit::Failure,
         no_registry},
        {"domain not a string", [&] { registry_body_ = R"({"spec":{"domain":5}})"; }, Exit::Failure,
         no_registry},
        {"settings request refused",
         [&] {
             registry_status_ = 403;
             registry_body_ = R"({"detail":"no access"})";
         },
         Exit::Auth, "no access"},
        {"no site directory", [&] { registry_body_ = domain_reply(registry.host()); }, Exit::Usage,
         "dist is not a directory — set [static].dir to your build output"},
        {"empty site directory",
         [&] {
             registry_body_ = domain_reply(registry.host());
             manifest_.static_site.dir = "public";
             // The directory exists but holds only an empty subdirectory, so there are no files to
             // pack.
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
         Exit::Auth,
         "registry token denied (403 Forbidden) — do you have registry.write on shop? denied"},
        {"manifest refused",
         [&] {
             registry_body_ = domain_reply(registry.host());
             // Packing and the token succeed here, so the failure comes from the registry refusing
             // the manifest.
             write_file("dist/a", "a");
         },
         Exit::Failure, "manifest PUT v1: HTTP 500 Internal Server Error "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from the default replies and directory, and then set() applies only
        // what the case changes.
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
}  // namespace tavro::deploy
