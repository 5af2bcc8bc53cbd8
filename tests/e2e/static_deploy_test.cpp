// `tavro deploy` of a static site: packed, pushed to a real registry over TLS, then
// deployed under the pushed reference; and the ways the static step can fail.
#include <gtest/gtest.h>

#include "harness/harness.h"
#include "oci/base64.h"
#include "oci/digest.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;
using tavro::json_i64;
using tavro::json_string;
using tavro::parse_json;

// A static app "site" in project "proj"; the app list stub below matches these names.
const char* kManifest =
    "app = \"site\"\nproject = \"proj\"\nkind = \"static\"\n[http]\nport = 8080\n";

class StaticDeploy : public TavroTest {
  protected:
    // One TestCa is created for the whole suite and shared by every test; RealRegistry and FakeApi
    // servers are built on it.
    static void SetUpTestSuite() { ca_ = new TestCa(); }
    static void TearDownTestSuite() { delete ca_; }

    // Every test starts logged in, with app.toml in place. The stubs report current version 2,
    // return a registry token, accept the deploy as version 3 with id a1, and report a1 as
    // Running.
    void SetUp() override {
        login();
        write_file(cwd / "app.toml", kManifest);
        api.on("GET", "/v1/projects/proj/apps",
               Reply::json(200, R"([{"spec":{"name":"site"},"status":{"currentVersion":2}}])"));
        api.on("GET", "/v1/registry/token", Reply::json(200, R"({"token":"registry-token"})"));
        api.on("POST", "/v1/projects/proj/apps",
               Reply::json(200, R"({"metadata":{"id":"a1"},"status":{"currentVersion":3}})"));
        api.on(
            "GET", "/v1/projects/proj/apps/a1",
            Reply::json(
                200,
                R"({"status":{"phase":"Running","replicasReady":1,"url":"https://site.example"}})"));
    }

    // The CLI learns the registry host from the project's registry settings; an empty object
    // instead means no registry configured.
    void registry_at(const std::string& domain) {
        api.on("GET", "/v1/projects/proj/registry",
               Reply::json(200, Json{{"spec", {{"domain", domain}}}}));
    }

    // CURL_CA_BUNDLE makes the CLI trust the test CA, so TLS to the suite's servers verifies.
    RunResult deploy(std::vector<std::string> args) {
        RunOptions o;
        o.env["CURL_CA_BUNDLE"] = ca_->ca_pem;
        return tavro(args, o);
    }

    // On a failed inspect the failure is recorded, and whatever text came back is returned.
    std::string skopeo_raw(const std::string& ref) {
        std::string raw;
        EXPECT_EQ(skopeo_inspect_raw(*ca_, ref, &raw), 0) << raw;
        return raw;
    }

    static TestCa* ca_;
};
TestCa* StaticDeploy::ca_ = nullptr;

TEST_F(StaticDeploy, PushesTheSiteAndDeploysThePushedReference) {
    // The same flow runs against a registry that answers uploads with relative Location headers,
    // then absolute ones.
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative upload locations" : "absolute upload locations");
        RealRegistry registry(*ca_, relative);
        registry_at(registry.host());
        write_file(cwd / "dist/index.html", "<h1>site</h1>");
        write_file(cwd / "dist/assets/app.js", std::string(3000, 'j'));
        // Clearing here limits the request checks below to this iteration.
        api.clear_requests();

        // --image is ignored for a static app.
        RunResult r = deploy({"--json", "deploy", "--image", "ignored:1"});
        ASSERT_EQ(r.code, 0) << r.err;
        auto events = json_lines(r.out);
        // Five events: packed, pushed, deploying, one that is not checked, then Running.
        ASSERT_EQ(events.size(), 5u) << r.out;
        const Json& packed = events[0];
        const Json& pushed = events[1];
        EXPECT_EQ(json_string(packed, "/data/phase"), "packed");
        EXPECT_EQ(json_i64(packed, "/data/files"), 2);
        EXPECT_EQ(json_string(pushed, "/data/phase"), "pushed");
        auto reference = json_string(pushed, "/data/reference");
        auto digest = json_string(pushed, "/data/digest");
        ASSERT_TRUE(reference && digest);
        // The reference pins the manifest by digest, not by tag.
        EXPECT_EQ(*reference, registry.host() + "/proj/site@" + *digest);
        EXPECT_EQ(json_string(events[2], "/data/phase"), "deploying");
        EXPECT_EQ(json_string(events[4], "/data/phase"), "Running");

        // The deploy spec names the pushed artifact.
        auto posts = api.requests("POST", "/v1/projects/proj/apps");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(json_string(posts[0].json(), "/spec/image"), *reference);
        // The registry token was asked for with the session token as the password.
        auto tokens = api.requests("GET", "/v1/registry/token");
        ASSERT_EQ(tokens.size(), 1u);
        // The scope is repository:proj/site:push,pull, percent-encoded in the query.
        EXPECT_EQ(tokens[0].query,
                  "service=tavro-registry&scope=repository%3Aproj%2Fsite%3Apush%2Cpull");
        EXPECT_EQ(tokens[0].header("Authorization"),
                  "Basic " + tavro::oci::base64_encode("_token:" + session_token));

        // The registry holds the artifact under v3, latest and its digest.
        for (const std::string& ref : {std::string(":v3"), std::string(":latest"), "@" + *digest}) {
            std::string raw = skopeo_raw(registry.host() + "/proj/site" + ref);
            // Each of the three names must return the same manifest bytes, whose sha256 is the
            // pushed digest.
            EXPECT_EQ(tavro::oci::sha256_digest(raw).value(), *digest);
            auto m = parse_json(raw);
            ASSERT_TRUE(m.ok()) << raw;
            EXPECT_EQ(json_string(*m, "/artifactType"), "application/vnd.tavro.static-site.v1");
            EXPECT_EQ(json_string(*m, "/layers/0/digest"), json_string(packed, "/data/digest"));
            EXPECT_EQ(json_i64(*m, "/layers/0/size"), json_i64(packed, "/data/bytes"));
        }

        // A second deploy of the same tree uploads no blob, in human mode this time.
        std::size_t before = registry.requests().size();
        RunResult again = deploy({"deploy"});
        ASSERT_EQ(again.code, 0) << again.err;
        // 19 characters are "sha256:" (7) plus the first 12 hex digits.
        std::string short_digest = digest->substr(0, 19);
        EXPECT_TRUE(again.out.starts_with("→ packed dist — 2 files, 0 KiB compressed\n→ pushed " +
                                          registry.host() + "/proj/site @ " + short_digest +
                                          "\n→ deploying site v3 …\n"))
            << again.out;
        auto all = registry.requests();
        // Only the registry requests made by the second deploy.
        std::vector<std::string> second(all.begin() + static_cast<std::ptrdiff_t>(before),
                                        all.end());
        // Two HEADs find both blobs already stored, so nothing is uploaded. Then the manifest is
        // PUT under v3, latest and the digest.
        EXPECT_EQ(second,
                  (std::vector<std::string>{
                      "HEAD /v2/proj/site/blobs/" + *json_string(packed, "/data/digest"),
                      "HEAD "
                      "/v2/proj/site/blobs/"
                      "sha256:44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a",
                      "PUT /v2/proj/site/manifests/v3",
                      "PUT /v2/proj/site/manifests/latest",
                      "PUT /v2/proj/site/manifests/" + *digest,
                  }));
    }
}

// The cases run in order and their stubs and files accumulate. Case 2 needs dist still missing.
// Case 3 creates dist/index.html, which case 4 relies on. Case 4 overrides the denied token with a
// good one.
TEST_F(StaticDeploy, FailuresOfTheStaticStep) {
    FakeApi registry(ca_->server());
    // HEAD 404 means no blob is stored, and every other method gets 500, so the first upload start
    // fails.
    registry.on_prefix("*", "/", [](const Recorded& req) {
        return Reply::empty(req.method == "HEAD" ? 404 : 500);  // nothing stored, nothing accepted
    });
    const std::string no_registry =
        "error: this platform has no OCI registry configured, so there is nowhere to store the "
        "site artifact (an "
        "operator must set it under Admin → Registry)\n";
    struct Case {
        const char* label;
        std::function<void()> set;
        int code;
        std::string err;
    } cases[] = {
        {"no registry configured",
         [&] { api.on("GET", "/v1/projects/proj/registry", Reply::json(200, "{}")); }, 1,
         no_registry},
        {"site directory missing", [&] { registry_at(registry.host()); }, 2,
         "error: dist is not a directory — set [static].dir to your build output\n"},
        {"token denied",
         [&] {
             registry_at(registry.host());
             write_file(cwd / "dist/index.html", "x");
             api.on("GET", "/v1/registry/token", Reply::text(403, "no registry.write"));
         },
         3,
         "error: registry token denied (403 Forbidden) — do you have registry.write on proj? no "
         "registry.write\n"},
        {"upload start refused",
         [&] {
             registry_at(registry.host());
             api.on("GET", "/v1/registry/token", Reply::json(200, R"({"token":"t"})"));
         },
         1, "error: upload start for site layer: HTTP 500 Internal Server Error\n"},
    };
    // set() runs before clear_requests so only the deploy's own calls are counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.set();
        api.clear_requests();
        RunResult r = deploy({"deploy"});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
        // In every case the failure stops the run before the deploy POST.
        EXPECT_EQ(api.count("POST", "/v1/projects/proj/apps"), 0u);  // nothing deployed
    }
}

TEST_F(StaticDeploy, EachNameIsOneComponentOfTheRepository) {
    FakeApi registry(ca_->server());
    // HEAD 200 makes every blob count as already present, so only manifests are PUT, and those get
    // 201.
    registry.on_prefix("*", "/", [](const Recorded& req) {
        return Reply::empty(req.method == "HEAD" ? 200 : 201);  // every blob is there already
    });
    write_file(cwd / "dist/index.html", "x");
    // Single-quoted TOML literal strings keep each name byte for byte, backslash included.
    auto manifest = [&](const std::string& project, const std::string& app) {
        // Literal TOML strings: the names as they are, backslash included.
        write_file(cwd / "app.toml", "app = '" + app + "'\nproject = '" + project +
                                         "'\nkind = \"static\"\n[http]\nport = 8080\n");
    };

    // Names that a registry would fold into another repository are refused before the
    // registry settings are even asked for.
    const std::string rule =
        " cannot be part of a registry repository name — it must not be "
        "empty or only dots, nor hold \"/\" or \"\\\"\n";
    struct Refused {
        std::string project, app, err;
    } refused[] = {
        {".", "site", "error: project '.'" + rule},
        {"..", "site", "error: project '..'" + rule},
        {"...", "site", "error: project '...'" + rule},
        {"a/../b", "site", "error: project 'a/../b'" + rule},
        {"a\\b", "site", "error: project 'a\\b'" + rule},
        {"proj", "..", "error: app '..'" + rule},
        {"proj", "../../q/apps/other", "error: app '../../q/apps/other'" + rule},
        {"proj", "", "error: app ''" + rule},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.project + " " + c.app);
        manifest(c.project, c.app);
        api.clear_requests();
        RunResult r = deploy({"deploy"});
        // Each refusal exits 2 with nothing on stdout and makes no call at all to the API or the
        // registry.
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(api.calls(), std::vector<std::string>{});
        EXPECT_EQ(registry.calls(), std::vector<std::string>{});
    }

    // Other bytes are encoded within their own component, and the token is asked for the
    // repository the uploads go to.
    manifest("my proj", "..site");
    const std::string p = "/v1/projects/my%20proj";
    api.on("GET", p + "/registry", Reply::json(200, Json{{"spec", {{"domain", registry.host()}}}}));
    // An empty app list makes this the first version, so the manifest is tagged v1.
    api.on("GET", p + "/apps", Reply::json(200, "[]"));
    api.on("POST", p + "/apps", Reply::json(200, R"({"metadata":{"id":"a1"}})"));
    api.clear_requests();
    // With --detach there is no status polling: the API calls end at the deploy POST.
    RunResult r = deploy({"deploy", "--detach"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(api.calls(),
              (std::vector<std::string>{"GET " + p + "/registry", "GET " + p + "/apps",
                                        "GET /v1/registry/token", "POST " + p + "/apps"}));
    // The decoded scope holds the names as written, matching the repository the uploads use.
    EXPECT_EQ(api.only("GET", "/v1/registry/token").param("scope"),
              "repository:my proj/..site:push,pull");
    auto calls = registry.calls();
    // Every one of the five registry calls stays under the encoded repository path.
    ASSERT_EQ(calls.size(), 5u);
    for (const std::string& call : calls)
        EXPECT_NE(call.find(" /v2/my%20proj/..site/"), std::string::npos) << call;
    EXPECT_EQ(calls[2], "PUT /v2/my%20proj/..site/manifests/v1");
}

// A 401 with an empty body exits 3. The packed event is already on stdout, the JSON error envelope
// goes to stderr, and the registry sees no request.
TEST_F(StaticDeploy, JsonErrorEnvelopeOfARefusedToken) {
    FakeApi registry(ca_->server());
    registry_at(registry.host());
    write_file(cwd / "dist/index.html", "x");
    api.on("GET", "/v1/registry/token", Reply::text(401, ""));
    RunResult r = deploy({"--json", "deploy"});
    EXPECT_EQ(r.code, 3);
    auto events = json_lines(r.out);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(json_string(events[0], "/data/phase"), "packed");
    EXPECT_EQ(
        r.err,
        R"({"command":"deploy","error":{"code":"auth","message":"registry token denied (401 Unauthorized) — )"
        R"(do you have registry.write on proj? "},"ok":false})"
        "\n");
    EXPECT_TRUE(registry.requests().empty());
}

}  // namespace
