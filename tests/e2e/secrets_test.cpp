// `secrets`: list, set, unset and import against the fake platform, staged and
// redeployed.
#include <string>
#include <vector>

#include "harness/harness.h"

namespace tavro::test {
namespace {

// These paths assume project "proj", which `SetUp` logs in to. The id s1 is the one `existing()`
// gives app web's secret.
const char* kSecrets = "/v1/projects/proj/secrets";
const char* kReveal = "/v1/projects/proj/secrets/s1/reveal";
const char* kSecret = "/v1/projects/proj/secrets/s1";
const char* kApps = "/v1/projects/proj/apps";

// Each test starts logged in to "proj". The helpers stub the fake API for app web's secret as
// either present or missing.
class Secrets : public TavroTest {
  protected:
    void SetUp() override { login("proj"); }
    // The app's secret object exists with these values.
    void existing(const Json& data) {
        // The listing's `keys` are taken from the same object that the reveal returns, so both
        // routes agree on which keys exist.
        Json keys = Json::array();
        for (auto it = data.begin(); it != data.end(); ++it) keys.push_back(it.key());
        // The secret is found by its name "app-" plus the app name. The "app-other" entry checks
        // that another app's secret is never picked.
        api.on("GET", kSecrets,
               Reply::json(
                   200, Json::array({
                            Json{{"metadata", {{"id", "s0"}}}, {"spec", {{"name", "app-other"}}}},
                            Json{{"metadata", {{"id", "s1"}}},
                                 {"spec", {{"name", "app-web"}, {"keys", keys}}}},
                        })));
        // The reveal answers with the current values in `data`. A set or unset merges into these
        // before writing.
        api.on("POST", kReveal, Reply::json(200, Json{{"data", data}}));
        api.on("PATCH", kSecret, Reply::json(200, "{}"));
        api.on("DELETE", kSecret, Reply::empty(204));
    }
    // Only another app's secret is listed, so a write must create a new secret by POST, which is
    // answered with 201.
    void absent() {
        api.on("GET", kSecrets,
               Reply::json(200, R"([{"metadata":{"id":"s0"},"spec":{"name":"app-other"}}])"));
        api.on("POST", kSecrets, Reply::json(201, "{}"));
    }
    // This totals every request that could change a secret, so a test can assert that nothing was
    // written.
    size_t writes() const {
        return api.count("PATCH", kSecret) + api.count("POST", kSecrets) +
               api.count("DELETE", kSecret);
    }
};

// The listing takes names from spec.keys alone; the check below shows that the values are never
// revealed.
TEST_F(Secrets, ListShowsKeyNamesNeverValues) {
    existing(Json{{"API_KEY", "sk-live-1"}, {"DB", "pw-2"}});
    RunResult r = tavro({"secrets", "list", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "API_KEY\nDB\n");
    EXPECT_EQ(api.count("POST", kReveal), 0u);  // values are never fetched for a listing

    r = tavro({"secrets", "list", "-a", "web", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              R"({"command":"secrets","data":{"app":"web","keys":["API_KEY","DB"]},"ok":true})"
              "\n");
    EXPECT_EQ(r.err, "");
}

// A non-string key (7) prints as an empty line but passes unchanged into JSON. An app with no
// listed secret gives empty keys and exit 0.
TEST_F(Secrets, ListOfOddKeysAndOfAnAppWithoutSecrets) {
    api.on("GET", kSecrets,
           Reply::json(
               200, R"([{"metadata":{"id":"s1"},"spec":{"name":"app-web","keys":["A",7,"B"]}}])"));
    RunResult r = tavro({"secrets", "list", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "A\n\nB\n");
    r = tavro({"secrets", "list", "-a", "web", "--json"});
    EXPECT_EQ(r.out, R"({"command":"secrets","data":{"app":"web","keys":["A",7,"B"]},"ok":true})"
                     "\n");

    r = tavro({"secrets", "list", "-a", "nosecrets", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"command":"secrets","data":{"app":"nosecrets","keys":[]},"ok":true})"
                     "\n");
}

// "my proj?" becomes "my%20proj%3F". Only the encoded paths are stubbed, so an unencoded path
// would not match.
TEST_F(Secrets, ProjectNameIsEncodedInThePath) {
    api.on("GET", "/v1/projects/my%20proj%3F/secrets", Reply::json(200, "[]"));
    api.on("POST", "/v1/projects/my%20proj%3F/secrets", Reply::json(201, "{}"));
    RunResult r = tavro({"secrets", "set", "A=1", "-a", "web", "--project", "my proj?", "--stage"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(api.count("POST", "/v1/projects/my%20proj%3F/secrets"), 1u);
}

// The arguments are parsed in order. "A=x=y" overrides "A=1" and splits at the first '=', "=v"
// makes an empty key, "E=" an empty value, and " K" keeps its space. The reported 5 counts
// arguments, although only 4 distinct keys are new.
TEST_F(Secrets, SetMergesThenRedeploysTheManifestApp) {
    existing(Json{{"OLD", "keep-me"}, {"A", "0"}});
    api.on("POST", kApps, Reply::json(200, "{}"));
    // The manifest names another app: -a chooses whose secrets change, the manifest
    // chooses what is redeployed.
    write_file(cwd / "app.toml", "app = \"other\"\n[deploy]\nimage = \"img:1\"\n");
    RunResult r = tavro({"secrets", "set", "-a", "web", "A=1", "A=x=y", "=v", "E=", " K=sp"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Secrets set 5 key(s); redeploying.\n");
    // The secrets list is read twice, once around the reveal and again before the PATCH.
    EXPECT_EQ(api.calls(), (std::vector<std::string>{
                               "GET /v1/projects/proj/secrets", "POST " + std::string(kReveal),
                               "GET /v1/projects/proj/secrets", "PATCH " + std::string(kSecret),
                               "POST /v1/projects/proj/apps"}));
    auto patch = api.requests("PATCH", kSecret);
    ASSERT_EQ(patch.size(), 1u);
    EXPECT_EQ(
        patch[0].json(),
        Json::parse(R"({"spec":{"data":{"":"v"," K":"sp","A":"x=y","E":"","OLD":"keep-me"}}})"));
    EXPECT_EQ(api.only("POST", kReveal).json(), Json::object());
    auto deploy = api.requests("POST", kApps);
    ASSERT_EQ(deploy.size(), 1u);
    // The redeploy uses the manifest's app and image. Fields the manifest leaves out become
    // cpuMillis/memoryMb 0, replicas 1 and kind "web".
    EXPECT_EQ(deploy[0].json(),
              Json::parse(R"({"spec":{"cpuMillis":0,"env":{},"image":"img:1","kind":"web",
                                                "memoryMb":0,"name":"other","replicas":1}})"));
    // A revealed value must never be echoed to either stream.
    EXPECT_EQ(r.out.find("keep-me"), std::string::npos);
    EXPECT_EQ(r.err.find("keep-me"), std::string::npos);
}

// With no -a, the app comes from app.toml. Because the secret is missing, one POST creates
// "app-web" with all the pairs, and --stage skips the redeploy.
TEST_F(Secrets, SetCreatesTheSecretAndStages) {
    absent();
    write_file(cwd / "app.toml", "app = \"web\"\n[deploy]\nimage = \"img:1\"\n");
    RunResult r = tavro({"secrets", "set", "A=1", "B=2", "--stage", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"command":"secrets","data":{"app":"web","staged":true},"ok":true})"
                     "\n");
    auto created = api.requests("POST", kSecrets);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].json(),
              Json::parse(R"({"spec":{"data":{"A":"1","B":"2"},"name":"app-web"}})"));
    EXPECT_EQ(api.count("POST", kApps), 0u);

    r = tavro({"secrets", "set", "C=3", "--stage"});
    EXPECT_EQ(r.out, "✓ Secrets set 1 key(s) (staged — deploy to apply).\n");
}

// Only the status of the write and redeploy replies counts; text bodies with 200, 201 or 202 are
// accepted.
TEST_F(Secrets, WriteAndRedeployRepliesAreNotRead) {
    // Whatever the successful replies hold, the change is done.
    existing(Json{{"A", "0"}});
    api.on("PATCH", kSecret, Reply::text(200, "patched"));
    api.on("POST", kApps, Reply::text(202, "deploying"));
    write_file(cwd / "app.toml", "app = \"web\"\n[deploy]\nimage = \"img:1\"\n");
    RunResult r = tavro({"secrets", "set", "A=1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Secrets set 1 key(s); redeploying.\n");
    EXPECT_EQ(api.count("POST", kApps), 1u);

    absent();
    api.on("POST", kSecrets, Reply::text(201, "created"));
    r = tavro({"secrets", "set", "B=2", "--stage"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Secrets set 1 key(s) (staged — deploy to apply).\n");
    EXPECT_EQ(api.count("POST", kSecrets), 1u);

    // Deleting the last key: a text reply to the DELETE still counts as done, and the
    // redeploy follows.
    api.clear_requests();
    existing(Json{{"ONLY", "v"}});
    // `existing` re-stubs DELETE with 204, so the text reply must be set after it.
    api.on("DELETE", kSecret, Reply::text(200, "deleted"));
    // The app.toml written earlier is still present, so this unset redeploys, unlike the same
    // unset in a directory without one.
    r = tavro({"secrets", "unset", "ONLY", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Secrets unset 'ONLY'; redeploying.\n");
    EXPECT_EQ(api.count("DELETE", kSecret), 1u);
    EXPECT_EQ(api.count("POST", kApps), 1u);
}

// Every pair is checked before any request that writes. A lone "B" gives exit 2 even after a valid
// "A=1".
TEST_F(Secrets, SetRefusesAPairWithoutEqualsBeforeWriting) {
    existing(Json{{"A", "0"}});
    RunResult r = tavro({"secrets", "set", "-a", "web", "A=1", "B"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: bad KEY=VALUE: 'B'\n");
    EXPECT_EQ(writes(), 0u);
}

TEST_F(Secrets, UnsetLastKeyDeletesTheSecret) {
    existing(Json{{"ONLY", "v"}});
    RunResult r = tavro({"secrets", "unset", "ONLY", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Secrets unset 'ONLY'. Run `tavro deploy` to roll the change out.\n");
    EXPECT_EQ(api.count("DELETE", kSecret), 1u);
    EXPECT_EQ(api.count("PATCH", kSecret), 0u);

    api.clear_requests();
    existing(Json{{"A", "1"}, {"B", "2"}});
    r = tavro({"secrets", "unset", "A", "-a", "web", "--json"});
    EXPECT_EQ(r.out, R"({"command":"secrets","data":{"app":"web","applied":true},"ok":true})"
                     "\n");
    ASSERT_EQ(api.count("PATCH", kSecret), 1u);
    // Removing one of two keys patches with the rest of the data.
    EXPECT_EQ(api.only("PATCH", kSecret).json(), Json::parse(R"({"spec":{"data":{"B":"2"}}})"));
}

// The key lookup is exact and case-sensitive, so "a" is not_found with exit 4. An app that has no
// secret gives the same code.
TEST_F(Secrets, UnsetOfAnUnknownKey) {
    existing(Json{{"A", "1"}});
    RunResult r = tavro({"secrets", "unset", "a", "-a", "web", "--json"});  // exact, case-sensitive
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(
        r.err,
        R"({"command":"secrets","error":{"code":"not_found","message":"no such secret key 'a'"},"ok":false})"
        "\n");
    EXPECT_EQ(writes(), 0u);

    r = tavro({"secrets", "unset", "A", "-a", "nosecrets"});  // no secret object at all
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: no such secret key 'A'\n");
    EXPECT_EQ(writes(), 0u);
}

// Comment and blank lines are skipped, and "export " stays part of the key. Spaces around '=' are
// trimmed, single quotes are kept, a "#" note stays in the value and the CR is dropped. `D` has no
// '=' and is silently skipped, so 5 keys are imported.
TEST_F(Secrets, ImportReadsADotenvFileFromStdin) {
    existing(Json{{"KEEP", "k"}, {"B", "old"}});
    RunOptions in;
    in.stdin_text =
        "# a comment\n"
        "\n"
        "export A=1\n"
        "B = \"two\"\n"
        "C='3'\n"
        "D\n"
        "E=5 # note\r\n"
        "F=\"\"q\"\"";
    RunResult r = tavro({"secrets", "import", "-a", "web", "--stage"}, in);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Secrets imported 5 key(s) (staged — deploy to apply).\n");
    ASSERT_EQ(api.count("PATCH", kSecret), 1u);
    EXPECT_EQ(api.only("PATCH", kSecret).json(),
              Json::parse(R"({"spec":{"data":{"B":"two","C":"'3'","E":"5 # note","F":"q","KEEP":"k",
                                               "export A":"1"}}})"));
}

// Input with only comments writes and creates nothing, yet still reports applied.
TEST_F(Secrets, ImportOfNothingCreatesNothing) {
    absent();
    RunOptions in;
    in.stdin_text = "# only a comment\n\n";
    RunResult r = tavro({"secrets", "import", "-a", "web", "--json"}, in);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"command":"secrets","data":{"app":"web","applied":true},"ok":true})"
                     "\n");
    EXPECT_EQ(writes(), 0u);
}

// Invalid UTF-8 gives exit 1 before any request is made, even the listing.
TEST_F(Secrets, ImportRefusesInputThatIsNotText) {
    existing(Json{{"A", "1"}});
    RunOptions in;
    in.stdin_text = std::string("A=\xff\xfe\n");
    RunResult r = tavro({"secrets", "import", "-a", "web"}, in);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: standard input is not valid UTF-8 text\n");
    EXPECT_EQ(api.count("GET", kSecrets), 0u);
    EXPECT_EQ(writes(), 0u);
}

// The PATCH is already done when the missing image stops the redeploy. So exit 2 does not mean the
// secret is unchanged.
TEST_F(Secrets, RedeployWithoutImageFailsAfterTheWrite) {
    existing(Json{{"A", "1"}});
    write_file(cwd / "app.toml", "app = \"web\"\n");
    RunResult r = tavro({"secrets", "set", "A=2"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: no image — set [deploy].image in app.toml or pass --image\n");
    EXPECT_EQ(api.count("PATCH", kSecret), 1u);
    EXPECT_EQ(api.count("POST", kApps), 0u);
}

// Exit codes: no app gives 2 with no request, a 404 gives 4, and a 403 on the write gives 3. Each
// prints the server's detail.
TEST_F(Secrets, FailuresOfTheOpeningAndOfTheApi) {
    // No app anywhere.
    RunResult r = tavro({"secrets", "list"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "error: no app — pass -a/--app or run inside a directory with an app.toml\n");
    EXPECT_TRUE(api.requests().empty());

    // An unknown project is the server's 404.
    api.on("GET", "/v1/projects/nope/secrets",
           Reply::json(404, R"({"detail":"project 'nope' not found"})"));
    r = tavro({"secrets", "set", "A=1", "-a", "web", "--project", "nope"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: project 'nope' not found\n");

    // A refused write.
    existing(Json{{"A", "1"}});
    api.on("PATCH", kSecret, Reply::json(403, R"({"detail":"forbidden"})"));
    r = tavro({"secrets", "set", "A=2", "-a", "web", "--stage"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "error: forbidden\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tavro::test
