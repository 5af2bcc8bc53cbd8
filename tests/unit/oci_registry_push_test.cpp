/*
 * Tests pushing a packed static site to an OCI registry. RegistryPush::connect first trades the
 * session for a bearer token at a token endpoint. push_site then checks each blob with HEAD,
 * uploads each missing one with a POST followed by a PUT to the returned Location, and PUTs the
 * manifest under every tag and finally under its own digest. A suite-wide CA and token server are
 * shared by all tests. One test runs against a real registry; the others use a FakeApi whose
 * answers follow a mutable Script, so each failure path can be forced and the exact request lines
 * compared.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/json.h"
#include "core/url.h"
#include "harness/fake_api.h"
#include "harness/files.h"
#include "harness/raw_server.h"
#include "harness/registry.h"
#include "harness/tls.h"
#include "oci/base64.h"
#include "oci/digest.h"
#include "oci/pack.h"
#include "oci/registry_push.h"

namespace tavro::oci {
namespace {

using namespace tavro::test;  // NOLINT

// Appended to each fake server's base URL to form the token endpoint; the token tests expect it
// back as the start of the recorded target.
const std::string kTokenPath = "/v1/registry/token";

// Digest expected in the manifest's config entry for every site, whatever its files; the manifest
// expectation pairs it with the empty-config media type and size 2.
const std::string kConfigDigest =
    "sha256:44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a";

// The CA and token server are static and live for the whole suite, so every test's connect
// receives the token "registry-token" without setting up an endpoint of its own.
class RegistryPushTest : public ::testing::Test {
  protected:
    // Runs once before the first test. The token server answers any request under "/" with the
    // same JSON, so connect succeeds whatever query it sends.
    static void SetUpTestSuite() {
        ca_ = new TrustedCa();
        token_server_ = new FakeApi();
        token_server_->on_prefix("*", "/", Reply::json(200, "{\"token\":\"registry-token\"}"));
    }
    // Deletes in the reverse order of creation.
    static void TearDownTestSuite() {
        delete token_server_;
        delete ca_;
    }

    static std::string token_url() { return token_server_->base() + kTokenPath; }

    // Writes the name/content pairs into a fresh temporary folder and packs it. A packing error
    // becomes an exception that fails the calling test. The folder is removed when this returns,
    // so callers rely only on the returned Packed, whose layer bytes later checks compare against.
    static Packed pack_site(const std::vector<std::pair<std::string, std::string>>& files) {
        TempDir tmp;
        for (const auto& [name, content] : files) write_file(tmp / name, content);
        auto packed = pack_dir(tmp.path);
        if (!packed) throw std::runtime_error(packed.error());
        return std::move(*packed);
    }

    // Owned by SetUpTestSuite and TearDownTestSuite; null outside the suite's lifetime.
    static TrustedCa* ca_;
    static FakeApi* token_server_;
};
TrustedCa* RegistryPushTest::ca_ = nullptr;
FakeApi* RegistryPushTest::token_server_ = nullptr;

// ---- Against the real registry ----

TEST_F(RegistryPushTest, RealRegistryStoresTheArtifactUnderTagsAndDigest) {
    // Runs the whole scenario twice: once with the registry handing out relative upload Location
    // headers and once with absolute ones, so push_site is checked with both forms.
    for (bool relative : {true, false}) {
        SCOPED_TRACE(relative ? "relative upload locations" : "absolute upload locations");
        RealRegistry registry(*ca_, relative);
        Packed packed =
            pack_site({{"index.html", "<h1>shop</h1>"}, {"app.js", std::string(70000, 'j')}});

        // The registry URL is given with its scheme and a trailing slash. connect strips them, so
        // the returned reference begins with the bare host.
        auto push = RegistryPush::connect(token_url(), "session",
                                          "https://" + registry.host() + "/", "shop", "web");
        ASSERT_TRUE(push.ok()) << push.error();
        auto pushed = push->push_site(packed, {"v7", "latest"});
        ASSERT_TRUE(pushed.ok()) << pushed.error();
        // push_site yields the manifest digest and a reference of the form host/shop/web@digest.
        const auto& [digest, reference] = *pushed;
        EXPECT_EQ(reference, registry.host() + "/shop/web@" + digest);

        // The same stored manifest must come back under both tags and under the digest. Hashing
        // the raw bytes shows the registry kept exactly what was pushed.
        for (std::string ref : {std::string(":v7"), std::string(":latest"), "@" + digest}) {
            std::string raw;
            ASSERT_EQ(skopeo_inspect_raw(*ca_, registry.host() + "/shop/web" + ref, &raw), 0)
                << raw;
            EXPECT_EQ(sha256_digest(raw).value(), digest) << ref;
            auto m = parse_json(raw);
            ASSERT_TRUE(m.ok());
            EXPECT_EQ(json_string(*m, "/artifactType"), "application/vnd.tavro.static-site.v1");
            EXPECT_EQ(json_string(*m, "/layers/0/digest"), packed.digest);
            EXPECT_EQ(json_i64(*m, "/layers/0/size"), static_cast<std::int64_t>(packed.size));
            EXPECT_EQ(json_string(*m, "/config/digest"), kConfigDigest);
            // The files annotation counts the two packed files, as a decimal string.
            EXPECT_EQ(json_string(*m, "/annotations/dev.tavro.site.files"), "2");
        }

        // The stored layer is byte for byte the packed one.
        http::Request get;
        // A plain GET by digest, with no Authorization header set, reads back the stored layer.
        get.url = "https://" + registry.host() + "/v2/shop/web/blobs/" + packed.digest;
        auto blob = http::send(get);
        ASSERT_TRUE(blob.ok()) << blob.error();
        EXPECT_EQ(blob->body, std::string(packed.layer.begin(), packed.layer.end()));

        // Pushing the same site again sends no blob: only HEAD checks and manifest PUTs.
        std::size_t before = registry.requests().size();
        auto again = push->push_site(packed, {"v8", "latest"});
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_EQ(again->first, digest);
        auto all = registry.requests();
        std::vector<std::string> second(all.begin() + static_cast<std::ptrdiff_t>(before),
                                        all.end());
        // Both blobs are found by HEAD, so no POST or blob PUT happens. The manifest is still PUT
        // under each tag in the given order and then under its digest.
        EXPECT_EQ(second, (std::vector<std::string>{
                              "HEAD /v2/shop/web/blobs/" + packed.digest,
                              "HEAD /v2/shop/web/blobs/" + kConfigDigest,
                              "PUT /v2/shop/web/manifests/v8",
                              "PUT /v2/shop/web/manifests/latest",
                              "PUT /v2/shop/web/manifests/" + digest,
                          }));
    }
}

// ---- Token exchange ----

TEST_F(RegistryPushTest, TokenRequestCarriesBasicCredentialsAndEncodedScope) {
    // A private FakeApi, so its log holds only this connect's token request.
    FakeApi api;
    api.on_prefix("*", "/", Reply::json(200, "{\"token\":\"t\"}"));
    auto push = RegistryPush::connect(api.base() + kTokenPath, "sess:ion",
                                      "https://https://reg.example/", "shop", "web");
    ASSERT_TRUE(push.ok()) << push.error();
    auto rec = api.requests();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].method, "GET");
    // The scope repository:shop/web:push,pull is percent-encoded as one query value, and the
    // service name is fixed.
    EXPECT_EQ(
        rec[0].target,
        "/v1/registry/token?service=tavro-registry&scope=repository%3Ashop%2Fweb%3Apush%2Cpull");
    // The user is _token and the session is the password. Basic auth splits at the first colon, so
    // a colon inside the session stays part of the password.
    EXPECT_EQ(rec[0].header("Authorization").value_or(""),
              "Basic " + base64_encode("_token:sess:ion"));
    EXPECT_EQ(push->base, "https://reg.example");
    EXPECT_EQ(push->repo, "shop/web");
    EXPECT_EQ(push->token, "t");
    EXPECT_EQ(push->http.timeout_secs, 300);

    auto plain =
        RegistryPush::connect(api.base() + kTokenPath, "s", "http://reg.example", "shop", "web");
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->base, "https://http://reg.example");
}

// Token rules: a string token wins, even an empty one; access_token is the fallback when token is
// absent; a non-string token is refused even next to access_token; trailing whitespace is
// accepted. Any non-2xx reply is "denied", with the status text, the project and the body after "?
// ".
TEST_F(RegistryPushTest, TokenRepliesAndRefusals) {
    struct Case {
        int status;
        std::string body;
        std::string token_or_error;  // the token when accepted, else the whole message
        bool ok;
    } cases[] = {
        {200, R"({"token":"abc"})", "abc", true},
        {200, "{\"token\":\"abc\"}  \n", "abc", true},
        {200, R"({"access_token":"acc"})", "acc", true},
        {200, R"({"token":"","access_token":"acc"})", "", true},
        {200, R"({"token":5,"access_token":"acc"})", "registry token response had no token", false},
        {200, R"(["abc"])", "registry token response had no token", false},
        {200, R"({"other":"x"})", "registry token response had no token", false},
        {403, "no write access",
         "registry token denied (403 Forbidden) — do you have registry.write on shop? no write "
         "access",
         false},
        {401, "", "registry token denied (401 Unauthorized) — do you have registry.write on shop? ",
         false},
    };
    FakeApi api;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case re-registers the "/" prefix on the same server before connecting, so the
        // server answers with that case's reply.
        api.on_prefix("*", "/", Reply::json(c.status, c.body));
        auto push =
            RegistryPush::connect(api.base() + kTokenPath, "s", "reg.example", "shop", "web");
        ASSERT_EQ(push.ok(), c.ok) << (push.ok() ? push->token : push.error());
        EXPECT_EQ(c.ok ? push->token : push.error(), c.token_or_error);
    }
    // Not JSON, and JSON followed by more text.
    for (std::string body : {"not json", "{\"token\":\"a\"} {}"}) {
        api.on_prefix("*", "/", Reply::text(200, body));
        auto push =
            RegistryPush::connect(api.base() + kTokenPath, "s", "reg.example", "shop", "web");
        ASSERT_FALSE(push.ok());
        EXPECT_TRUE(push.error().starts_with("bad token response: ")) << push.error();
    }
    // A broken reply still holds the token: the reader's message must not quote it.
    for (std::string body : {"{\"token\":\"sekrit-value", "{\"token\":\"sekrit\x01value\"}"}) {
        api.on_prefix("*", "/", Reply::text(200, body));
        auto push =
            RegistryPush::connect(api.base() + kTokenPath, "s", "reg.example", "shop", "web");
        ASSERT_FALSE(push.ok());
        EXPECT_TRUE(push.error().starts_with("bad token response: parse error at line 1"))
            << push.error();
        EXPECT_EQ(push.error().find("sekrit"), std::string::npos) << push.error();
    }
}

// A token reply past the bound of the registry's replies says so, whether its length was
// announced or not, rather than how the part that came fails to parse.
TEST_F(RegistryPushTest, ATokenReplyBeyondItsBoundIsNamed) {
    // The token alone is 1 << 20 = 1048576 bytes, and the JSON around it adds 12, so the body
    // exceeds the 1048576-byte bound named in the error.
    const std::string body = R"({"token":")" + std::string(1u << 20, 't') + "\"}";
    // The same body as a chunked reply, with no Content-Length header to announce its size.
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 65536) {
        const std::string piece = body.substr(at, 65536);
        // Each chunk is its length in hex, CRLF, the data and CRLF. 65536-byte pieces give 16 full
        // chunks and one of 12 bytes.
        chunked += fmt::format("{:x}\r\n{}\r\n", piece.size(), piece);
    }
    // A zero-length chunk and an empty trailer end the body.
    chunked += "0\r\n\r\n";
    for (const std::string& reply : {RawServer::reply("200 OK", body), chunked}) {
        RawServer server({reply});
        auto push =
            RegistryPush::connect(server.base() + kTokenPath, "s", "reg.example", "shop", "web");
        ASSERT_FALSE(push.ok());
        EXPECT_EQ(push.error(),
                  "bad token response: response body too large (more than 1048576 bytes)");
    }
}

TEST_F(RegistryPushTest, UnreachableTokenEndpoint) {
    int port;
    {
        // The server is destroyed at the end of this block, so the port refers to a closed server
        // and the request fails before any HTTP reply.
        FakeApi gone;
        port = gone.port();
    }
    auto push = RegistryPush::connect("http://127.0.0.1:" + std::to_string(port) + kTokenPath, "s",
                                      "reg.example", "shop", "web");
    ASSERT_FALSE(push.ok());
    EXPECT_TRUE(push.error().starts_with("registry token request failed: ")) << push.error();
}

// ---- Against a scripted registry ----

struct Script {
    // Status for every blob HEAD; 404 means missing, which makes the push upload the blob.
    int head = 404;
    // Status for every upload-start POST.
    int start = 202;
    // Location header sent with the POST; reset() omits the header. Its query is kept by the push,
    // which appends the digest with &.
    std::optional<std::string> location = "/v2/shop/web/blobs/uploads/abc?state=x";
    // Status for a blob PUT whose body matches its digest; a mismatch always gets 400 instead.
    int put = 201;
    int manifest = 201;
    // Returned as the body of manifest PUTs; a refused PUT quotes it in the error.
    std::string manifest_body;
};

// A registry that follows `script` and checks that every uploaded blob matches the
// digest it is uploaded under.
void serve(FakeApi& reg, std::shared_ptr<Script> s) {
    // Dispatches on method alone, so HEAD answers the same for every blob and each POST returns
    // the same Location. Manifest PUTs are told from blob PUTs by /manifests/ in the path.
    reg.on_prefix("*", "/", [s](const Recorded& req) {
        if (req.method == "HEAD") return Reply::empty(s->head);
        if (req.method == "POST") {
            Reply r = Reply::empty(s->start);
            if (s->location) r.with_header("Location", *s->location);
            return r;
        }
        if (req.method == "PUT" && req.path.find("/manifests/") != std::string::npos) {
            return Reply::text(s->manifest, s->manifest_body);
        }
        if (req.method == "PUT") {
            // The uploaded bytes must hash to the digest query parameter, so a corrupted or
            // misnamed upload gets 400 and fails the push.
            const bool matches =
                sha256_digest(req.body).value() == req.param("digest").value_or("");
            return Reply::empty(matches ? s->put : 400);
        }
        // Any other method, such as GET, is refused.
        return Reply::empty(405);
    });
}

class ScriptedPush : public RegistryPushTest {
  protected:
    void SetUp() override {
        reg_ = std::make_unique<FakeApi>(ca_->server());
        // Shared with the handler lambda, so changes to *script_ after SetUp apply to the next
        // request.
        script_ = std::make_shared<Script>();
        serve(*reg_, script_);
        packed_ = pack_site({{"index.html", "hello"}});
    }
    // Connects anew on each call, with a fresh token from the suite server, then pushes the
    // one-file site under the given tags.
    Expected<std::pair<std::string, std::string>, std::string> push(
        std::vector<std::string> tags = {"v7", "latest"}) {
        TAVRO_TRY_ASSIGN(auto p,
                         RegistryPush::connect(token_url(), "s", reg_->host(), "shop", "web"));
        return p.push_site(packed_, tags);
    }
    // Method and target, meaning the path with its query, of each recorded request in order.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& r : reg_->requests()) out.push_back(r.method + " " + r.target);
        return out;
    }
    std::unique_ptr<FakeApi> reg_;
    std::shared_ptr<Script> script_;
    Packed packed_;
};

TEST_F(ScriptedPush, RequestSequenceWithRelativeLocation) {
    auto r = push();
    ASSERT_TRUE(r.ok()) << r.error();
    // Rebuilds the manifest locally. Its digest must match both the returned digest and the one
    // inside the reference.
    auto manifest = site_manifest(packed_);
    ASSERT_TRUE(manifest.ok());
    std::string md = sha256_digest(*manifest).value();
    EXPECT_EQ(r->first, md);
    EXPECT_EQ(r->second, reg_->host() + "/shop/web@" + md);
    // The layer comes first, then the config, each as HEAD, POST, PUT. The PUT keeps the
    // Location's state=x query and appends the URL-encoded digest with &.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "HEAD /v2/shop/web/blobs/" + packed_.digest,
                  "POST /v2/shop/web/blobs/uploads/",
                  "PUT /v2/shop/web/blobs/uploads/abc?state=x&digest=" + urlencode(packed_.digest),
                  "HEAD /v2/shop/web/blobs/" + kConfigDigest,
                  "POST /v2/shop/web/blobs/uploads/",
                  "PUT "
                  "/v2/shop/web/blobs/uploads/"
                  "abc?state=x&digest=sha256%"
                  "3A44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a",
                  "PUT /v2/shop/web/manifests/v7",
                  "PUT /v2/shop/web/manifests/latest",
                  "PUT /v2/shop/web/manifests/" + md,
              }));
    // Every request carries the bearer token from the suite token server, HEAD checks included.
    for (const auto& rec : reg_->requests()) {
        EXPECT_EQ(rec.header("Authorization").value_or(""), "Bearer registry-token") << rec.target;
        if (rec.target.find("/manifests/") != std::string::npos) {
            EXPECT_EQ(rec.body, *manifest);
            EXPECT_EQ(rec.header("Content-Type").value_or(""),
                      "application/vnd.oci.image.manifest.v1+json");
        } else if (rec.method == "PUT") {
            EXPECT_EQ(rec.header("Content-Type").value_or(""), "application/octet-stream");
        }
    }
    // The manifest is canonical JSON: keys sorted at every level, no spaces, and a fixed created
    // time of 1970-01-01T00:00:00Z. Identical sites therefore give identical manifest digests.
    EXPECT_EQ(
        *manifest,
        "{\"annotations\":{\"dev.tavro.site.files\":\"1\",\"org.opencontainers.image.created\":"
        "\"1970-01-01T00:00:00Z\"},\"artifactType\":\"application/"
        "vnd.tavro.static-site.v1\",\"config\":"
        "{\"digest\":\"" +
            kConfigDigest +
            "\",\"mediaType\":\"application/vnd.oci.empty.v1+json\",\"size\":2},"
            "\"layers\":[{\"digest\":\"" +
            packed_.digest +
            "\",\"mediaType\":"
            "\"application/vnd.oci.image.layer.v1.tar+zstd\",\"size\":" +
            std::to_string(packed_.size) +
            "}],"
            "\"mediaType\":\"application/vnd.oci.image.manifest.v1+json\",\"schemaVersion\":2}");
}

TEST_F(ScriptedPush, AbsoluteLocationExistingBlobsAndNoTags) {
    // An absolute Location with no query, so the digest is appended with ? rather than &.
    script_->location = "https://" + reg_->host() + "/upload";
    auto r = push();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(lines()[2], "PUT /upload?digest=" + urlencode(packed_.digest));

    script_->head = 200;  // both blobs present: nothing is uploaded
    auto before = reg_->requests().size();
    // With no tags, only the PUT under the digest remains.
    auto again = push({});
    ASSERT_TRUE(again.ok()) << again.error();
    auto all = lines();
    EXPECT_EQ(
        std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        (std::vector<std::string>{"HEAD /v2/shop/web/blobs/" + packed_.digest,
                                  "HEAD /v2/shop/web/blobs/" + kConfigDigest,
                                  "PUT /v2/shop/web/manifests/" + again->first}));
}

TEST_F(ScriptedPush, FailuresStopThePushWithTheirMessage) {
    FakeApi plain;  // must never see a request: the token stays off plain http
    // Layer failures are labelled "site layer". A Location with a control byte counts as absent. A
    // plain-http Location stops the push before anything is sent to it.
    struct Case {
        const char* label;
        std::function<void(Script&)> set;
        std::string message;
    } cases[] = {
        {"upload start refused", [](Script& s) { s.start = 500; },
         "upload start for site layer: HTTP 500 Internal Server Error"},
        {"no location", [](Script& s) { s.location.reset(); }, "upload start returned no Location"},
        {"location with a control byte", [](Script& s) { s.location = "/v2/up\x01load"; },
         "upload start returned no Location"},
        {"plain http location",
         [&](Script& s) { s.location = "http://" + plain.host() + "/upload"; },
         "blob upload: refusing to send the registry token to an upload location that is not "
         "https://"},
        {"blob put refused", [](Script& s) { s.put = 400; },
         "blob upload for site layer: HTTP 400 Bad Request"},
        {"manifest put refused",
         [](Script& s) {
             s.manifest = 400;
             s.manifest_body = "{\"errors\":[{\"code\":\"MANIFEST_INVALID\"}]}";
         },
         "manifest PUT v7: HTTP 400 Bad Request {\"errors\":[{\"code\":\"MANIFEST_INVALID\"}]}"},
    };
    // Each case starts from a fresh default Script so an earlier case's change does not carry
    // over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        *script_ = Script{};
        c.set(*script_);
        auto r = push();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.message);
    }
    // Shows the plain-http location was refused before any request reached it.
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(ScriptedPush, ConfigBlobFailureNamesTheConfig) {
    // Replaces the scripted handler. The layer's HEAD finds it present, so the first POST belongs
    // to the config, and that POST fails with 503.
    reg_->on_prefix("*", "/", [this](const Recorded& req) {
        bool layer = req.path.ends_with(packed_.digest);
        if (req.method == "HEAD") return Reply::empty(layer ? 200 : 404);
        if (req.method == "POST") return Reply::empty(503);
        return Reply::empty(200);
    });
    auto r = push();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "upload start for empty config: HTTP 503 Service Unavailable");
}

TEST_F(ScriptedPush, UnreachableRegistry) {
    int port;
    {
        FakeApi gone;
        port = gone.port();
    }
    // connect only talks to the token server, so it succeeds against a dead registry; the failure
    // first shows at the blob HEAD.
    auto p =
        RegistryPush::connect(token_url(), "s", "127.0.0.1:" + std::to_string(port), "shop", "web");
    ASSERT_TRUE(p.ok());
    auto r = p->push_site(packed_, {"v1"});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("blob HEAD: ")) << r.error();
}

}  // namespace
}  // namespace tavro::oci

namespace tavro::oci {
namespace {

TEST_F(ScriptedPush, NamesCannotTurnThePathIntoAQuery) {
    // An app name with a space, ? and # is percent-encoded, so it stays inside the path and cannot
    // start a query or fragment.
    auto p = RegistryPush::connect(token_url(), "s", reg_->host(), "shop", "we b?x#y");
    ASSERT_TRUE(p.ok()) << p.error();
    // Blobs are present, so the first recorded request is the layer's HEAD.
    script_->head = 200;
    auto r = p->push_site(packed_, {});
    ASSERT_TRUE(r.ok()) << r.error();
    auto rec = reg_->requests();
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec[0].target, "/v2/shop/we%20b%3Fx%23y/blobs/" + packed_.digest);
}

}  // namespace
}  // namespace tavro::oci

namespace tavro::oci {
namespace {

TEST_F(ScriptedPush, EachNameStaysOneComponentOfTheRepository) {
    script_->head = 200;  // nothing to upload: the blob checks and the manifest show the path
    struct Case {
        std::string project, app, path;
    } cases[] = {
        {"..", "web", "/v2/%2E%2E/web/"},
        {"shop", "../../q/apps/other", "/v2/shop/..%2F..%2Fq%2Fapps%2Fother/"},
        {"a\\b", ".", "/v2/a%5Cb/%2E/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project + " " + c.app);
        reg_->clear_requests();
        auto p = RegistryPush::connect(token_url(), "s", reg_->host(), c.project, c.app);
        ASSERT_TRUE(p.ok()) << p.error();
        EXPECT_EQ(p->repo, c.project + "/" + c.app);  // the repository the token names
        auto r = p->push_site(packed_, {});
        ASSERT_TRUE(r.ok()) << r.error();
        auto rec = reg_->requests();
        // Two blob HEADs and one manifest PUT under the digest, since no tags are given.
        ASSERT_EQ(rec.size(), 3u);
        for (const auto& req : rec) EXPECT_TRUE(req.target.starts_with(c.path)) << req.target;
    }
}

}  // namespace
}  // namespace tavro::oci
