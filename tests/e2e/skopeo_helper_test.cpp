// A real container tool asks the helper for the registry credential.
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::dump_compact;
using tavro::Json;
using tavro::session::Credentials;

// Encodes standard base64 with "=" padding: each full group of 3 bytes becomes a 24-bit value,
// read as four 6-bit indexes into abc. A tail of 1 or 2 bytes gives 2 or 3 characters plus
// padding. Example: "ab" gives v = 0x616200, indexes 24, 22, 8, so "YWI=".
std::string base64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // The condition i + 2 < size admits only complete triples, so afterwards i is at size, size -
    // 1 or size - 2.
    for (; i + 2 < in.size(); i += 3) {
        unsigned v =
            (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        for (int k = 3; k >= 0; --k) out += abc[(v >> (6 * k)) & 63];
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += "=";
    }
    return out;
}

class Skopeo : public TavroTest {};

// skopeo reads credHelpers from the test home, looks up docker-credential-tavro on PATH and asks
// it for the registry credential. Because the saved session has expired, the helper has to refresh
// it first.
TEST_F(Skopeo, GetsTheRefreshedSessionFromTheHelper) {
    if (!file_exists("/usr/bin/skopeo")) GTEST_SKIP() << "skopeo is not installed";
    // The fake API doubles as the registry: it asks for Basic credentials.
    FakeApi registry;
    const std::string host = "127.0.0.1:" + std::to_string(registry.port());
    // A request without Authorization gets a 401 Basic challenge, which makes skopeo ask the
    // helper. Any request that carries the header passes.
    registry.on("GET", "/v2/", [](const Recorded& r) {
        if (!r.header("Authorization")) {
            return Reply::json(401, R"({"errors":[{"code":"UNAUTHORIZED"}]})")
                .with_header("WWW-Authenticate", "Basic realm=\"fake\"");
        }
        return Reply::json(200, "{}");
    });
    registry.on_prefix("*", "/v2/x/",
                       Reply::json(404, R"({"errors":[{"code":"MANIFEST_UNKNOWN"}]})"));

    // The saved session expired 60 seconds ago, so exactly one refresh is expected, and it returns
    // a token valid for an hour.
    const std::string fresh = make_jwt(unix_now() + 3600);
    api.on("POST", "/v1/auth/cli/refresh", Reply::json(200, Json{{"token", fresh}}));
    write_credentials(home.path,
                      Credentials{api.base(), account, make_jwt(unix_now() - 60), refresh_token});
    // The credHelpers key is host:port, the same string skopeo uses for the registry in the image
    // reference.
    write_file(home / ".docker/config.json",
               dump_compact(Json{{"credHelpers", {{host, "tavro"}}}}));
    TempDir bin;
    ASSERT_EQ(::symlink(TAVRO_BIN, (bin / "docker-credential-tavro").c_str()), 0);

    // bin comes first on PATH so the symlinked helper is found. tavro() runs o.program, so the
    // arguments below are skopeo's.
    RunOptions o = options({{"PATH", bin.path + ":" + kDefaultPath}});
    o.program = "/usr/bin/skopeo";
    o.limit = std::chrono::seconds(20);
    auto r = tavro({"--tmpdir", cwd.path, "inspect", "--raw", "--tls-verify=false",
                    "docker://" + host + "/x/y:latest"},
                   o);
    EXPECT_NE(r.code, 0);  // the manifest does not exist; the credential is what matters

    EXPECT_EQ(api.count("POST", "/v1/auth/cli/refresh"), 1u);
    EXPECT_EQ(saved_credentials()->session_token, fresh);
    bool sent = false;
    for (const auto& req : registry.requests()) {
        // The helper's answer reaches the registry as Basic auth with user "_token" and the
        // refreshed session token.
        if (req.header("Authorization") == "Basic " + base64("_token:" + fresh)) sent = true;
    }
    EXPECT_TRUE(sent) << r.err;
}

}  // namespace
