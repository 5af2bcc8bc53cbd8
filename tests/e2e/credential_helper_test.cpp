// The credential-helper protocol, run as `docker-credential-tavro` and through the
// hidden command, and driven by a real container tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::dump_compact;
using tavro::Json;
using tavro::session::Credentials;

// The exact stderr text for every "not logged in" case, trailing newline included; tests compare
// it whole, so any change to the binary's wording has to be mirrored here.
const std::string kNotLoggedIn = "not logged in — run `tavro login` or set TAVRO_API_TOKEN\n";

// Adds helper() on top of TavroTest, which supplies options(), tavro(), login(), the fake api and
// the temporary home used below.
class CredentialHelper : public TavroTest {
  protected:
    // Runs the binary under the helper's file name.
    RunResult helper(const std::vector<std::string>& args,
                     std::optional<std::string> input = std::nullopt,
                     std::map<std::string, std::optional<std::string>> env = {}) const {
        RunOptions o = options(std::move(env));
        // Only the file name at the end of argv0 selects the helper protocol; the leading
        // directories are arbitrary, so a helper found anywhere on PATH behaves the same.
        o.argv0 = "/some/where/docker-credential-tavro";
        // A nullopt input leaves stdin_text unset, so that run gets no scripted standard input.
        o.stdin_text = std::move(input);
        return tavro(args, o);
    }
};

// Verbs are matched case-sensitively. Only lowercase list, store and erase succeed, and list
// prints "{}" with no newline. Anything else exits 2 and names the verb in quotes, including no
// verb at all, which shows as ''.
TEST_F(CredentialHelper, ProtocolVerbs) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"list"}, 0, "{}", ""},
        {{"store"}, 0, "", ""},
        {{"erase"}, 0, "", ""},
        {{}, 2, "", "docker-credential-tavro: unknown verb ''\n"},
        {{"GET"}, 2, "", "docker-credential-tavro: unknown verb 'GET'\n"},
        {{"Get"}, 2, "", "docker-credential-tavro: unknown verb 'Get'\n"},
        {{"delete", "x"}, 2, "", "docker-credential-tavro: unknown verb 'delete'\n"},
    };
    // Logged in first so that an exit code cannot come from missing credentials; the same
    // store-style JSON is fed to every verb.
    login();
    for (const auto& c : cases) {
        auto r = helper(c.args, R"({"ServerURL":"r","Username":"u","Secret":"s"})");
        // The streamed argument count identifies which case failed.
        EXPECT_EQ(r.code, c.code) << c.args.size();
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // None of these verbs contacts the platform, even with a saved login present.
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(CredentialHelper, GetWithoutCredentials) {
    // With no saved record and no token, get exits 3 and prints nothing on stdout.
    auto r = helper({"get"}, "registry.example\n");
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kNotLoggedIn);
    // A token made only of spaces and tabs counts as unset, the same as having no token.
    r = helper({"get"}, "r", {{"TAVRO_API_TOKEN", " \t "}});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, kNotLoggedIn);
}

TEST_F(CredentialHelper, ServiceKeyWinsOverTheSavedLogin) {
    login();
    // Both the token and the registry address are trimmed: "  key-123\t" becomes key-123 and "
    // registry.example:5000 \n" becomes registry.example:5000, even though a saved login also
    // exists.
    auto r = helper({"get"}, "  registry.example:5000 \n", {{"TAVRO_API_TOKEN", "  key-123\t"}});
    EXPECT_EQ(r.code, 0) << r.err;
    // Keys come out in sorted order on one line with a trailing newline; Username "_apikey" marks
    // a service key, where a session gives "_token".
    EXPECT_EQ(r.out,
              R"({"Secret":"key-123","ServerURL":"registry.example:5000","Username":"_apikey"})"
              "\n");
    EXPECT_EQ(r.err, "");
    // Input holding a byte that cannot occur in UTF-8 is not echoed back: ServerURL is empty, but
    // the key is still handed out.
    r = helper({"get"}, "bad \xff input", {{"TAVRO_API_TOKEN", "key-123"}});
    EXPECT_EQ(r.out, R"({"Secret":"key-123","ServerURL":"","Username":"_apikey"})"
                     "\n");
    // Far more than any registry address: not taken as one, and not read to its end.
    r = helper({"get"}, std::string(4 << 20, 'r'), {{"TAVRO_API_TOKEN", "key-123"}});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, R"({"Secret":"key-123","ServerURL":"","Username":"_apikey"})"
                     "\n");
    // With a service key in the environment the saved session is neither checked nor refreshed, so
    // no request reaches the fake API.
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(CredentialHelper, ValidSessionIsHandedOutUnchanged) {
    // The session expires 600 seconds from now, well past the 120-second refresh threshold tested
    // below, so it is returned as saved.
    save_session(make_jwt(unix_now() + 600));
    auto before = read_file(credentials_path(home.path));
    // Empty stdin gives an empty ServerURL rather than an error.
    auto r = helper({"get"}, "");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, dump_compact(Json{
                         {"Secret", session_token}, {"ServerURL", ""}, {"Username", "_token"}}) +
                         "\n");
    EXPECT_TRUE(api.requests().empty());
    // Comparing the file's bytes before and after shows the helper did not rewrite the record.
    EXPECT_EQ(read_file(credentials_path(home.path)), before);
}

// The refresh threshold is inclusive at 120 seconds: 121 seconds left keeps the saved token, while
// 120 left sends one refresh and returns the new token.
TEST_F(CredentialHelper, RefreshesWithTwoMinutesLeftButNotWithMore) {
    const std::string fresh = make_jwt(unix_now() + 3600);
    // The extra "other" field in the reply is ignored; only "token" is taken.
    api.on("POST", "/v1/auth/cli/refresh", Reply::json(200, Json{{"token", fresh}, {"other", 1}}));

    align_to_second();
    // The 121-second case sits one second from the threshold, which is why the clock call above
    // comes first.
    save_session(make_jwt(unix_now() + 121));
    auto r = helper({"get"}, "h");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(api.count("POST", "/v1/auth/cli/refresh"), 0u);
    EXPECT_NE(r.out.find(session_token), std::string::npos);

    // The chmod to 0644 loosens the record so the mode check below shows the refresh writes it
    // back as 0600.
    save_session(make_jwt(unix_now() + 120));
    ::chmod(credentials_path(home.path).c_str(), 0644);
    r = helper({"get"}, "h");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        dump_compact(Json{{"Secret", fresh}, {"ServerURL", "h"}, {"Username", "_token"}}) + "\n");
    auto reqs = api.requests("POST", "/v1/auth/cli/refresh");
    ASSERT_EQ(reqs.size(), 1u);
    // The refresh body holds only the saved refresh token, and no Authorization header is sent.
    EXPECT_EQ(reqs[0].body, R"({"refresh_token":"refresh-test-1"})");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    EXPECT_EQ(reqs[0].header("Authorization"), std::nullopt);
    // The rewritten record is indented by two spaces and has no trailing newline; api_base,
    // account and refresh_token are kept and only session_token changes.
    EXPECT_EQ(read_file(credentials_path(home.path)),
              "{\n  \"api_base\": \"" + api.base() +
                  "\",\n  \"account\": \"acct-test-1\",\n  \"session_token\": \"" + fresh +
                  "\",\n  \"refresh_token\": \"refresh-test-1\"\n}");
    EXPECT_EQ(file_mode(credentials_path(home.path)), 0600u);
    // Only the record is left in its folder.
    EXPECT_EQ(folder_names(home / ".config/tavro").size(), 1u);
}

// A token with no readable expiry is treated like an expired one, so each run refreshes. The
// returned "not-a-jwt-2" is unreadable too, which makes the second run refresh again: 2 calls in
// total.
TEST_F(CredentialHelper, ExpiredOrUnreadableSessionsAreRefreshedEachTime) {
    api.on("POST", "/v1/auth/cli/refresh", Reply::json(200, R"({"token":"not-a-jwt-2"})"));
    write_credentials(home.path,
                      Credentials{api.base() + "//", account, "not-a-jwt", refresh_token});
    EXPECT_EQ(helper({"get"}, "h").code, 0);
    EXPECT_EQ(helper({"get"}, "h").code, 0);
    EXPECT_EQ(api.count("POST", "/v1/auth/cli/refresh"), 2u);  // base's trailing "/" dropped
    EXPECT_EQ(saved_credentials()->session_token, "not-a-jwt-2");
    // The saved api_base keeps its "//" exactly as written; only the request path is affected by
    // the dropped slash.
    EXPECT_EQ(saved_credentials()->api_base, api.base() + "//");
}

// Every failure exits 3 with empty stdout and an error that starts with the case's prefix. Stderr
// never contains reply text or the refresh token, and the saved session stays unchanged.
TEST_F(CredentialHelper, RefreshFailuresAreAuthErrorsWithoutTokens) {
    // Expired 5 seconds ago, so every run must try a refresh.
    const std::string old = make_jwt(unix_now() - 5);
    struct Case {
        Reply reply;
        std::string err_prefix;
    };
    const Case cases[] = {
        {Reply::json(401, R"({"detail":"revoked"})"),
         "refresh rejected (401 Unauthorized) — run `tavro login`\n"},
        {Reply::empty(599), "refresh rejected (599 <unknown status code>) — run `tavro login`\n"},
        {Reply::text(200, "tok-in-body {"), "bad refresh response: "},
        {Reply::json(200, R"({"token":5})"), "bad refresh response: "},
        {Reply::json(200, R"(["tok-in-array"])"), "bad refresh response: "},
        {Reply::json(200, "{\"token\":\"tok-in-" + std::string(2 << 20, 'x') + "\"}"),
         "bad refresh response: response body too large (more than 1048576 bytes)\n"},
    };
    for (const auto& c : cases) {
        save_session(old);
        api.on("POST", "/v1/auth/cli/refresh", c.reply);
        auto r = helper({"get"}, "h");
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.err_prefix, 0), 0u) << r.err;
        // Every reply body contains "tok-in", so this check shows no part of a reply is copied
        // into stderr.
        EXPECT_EQ(r.err.find("tok-in"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(refresh_token), std::string::npos) << r.err;
        EXPECT_EQ(saved_credentials()->session_token, old);
    }
    // Unreachable platform.
    int closed;
    {
        FakeApi gone;
        // The FakeApi goes out of scope at the end of this block, so the saved base points at a
        // port whose server is gone.
        closed = gone.port();
    }
    write_credentials(home.path, Credentials{"http://127.0.0.1:" + std::to_string(closed), account,
                                             old, refresh_token});
    auto r = helper({"get"}, "h");
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err.rfind("refresh request failed: ", 0), 0u) << r.err;
}

TEST_F(CredentialHelper, RefreshedTokenThatCannotBeSaved) {
    // Run as an unprivileged user who can read the record but not write its folder.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    api.on("POST", "/v1/auth/cli/refresh", Reply::json(200, R"({"token":"new-token-value"})"));
    save_session("x");
    ::chmod(home.path.c_str(), 0755);
    ::chmod((home / ".config").c_str(), 0755);
    ::chmod((home / ".config/tavro").c_str(), 0555);
    ::chmod(credentials_path(home.path).c_str(), 0644);
    TempDir bin;
    ::chmod(bin.path.c_str(), 0755);
    // The symlink gives the binary the helper's file name, because here setpriv, not the binary,
    // is the program that gets started.
    ASSERT_EQ(::symlink(TAVRO_BIN, (bin / "docker-credential-tavro").c_str()), 0);
    RunOptions o = options();
    o.program = "/usr/bin/setpriv";
    o.stdin_text = "h";
    auto r = tavro({"--reuid=65534", "--regid=65534", "--clear-groups",
                    bin / "docker-credential-tavro", "get"},
                   o);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "");
    // The refresh succeeds but saving fails, so the run exits 3, prints no token and reports the
    // system error text.
    EXPECT_EQ(r.err, "could not persist refreshed token: Permission denied\n");
    EXPECT_EQ(saved_credentials()->session_token, "x");
}

// Empty session and refresh tokens still count as a login: the helper skips "not logged in" and
// sends a refresh whose refresh_token is "".
TEST_F(CredentialHelper, EmptyTokensCountAsALogin) {
    write_credentials(home.path, Credentials{api.base(), "", "", ""});
    api.on("POST", "/v1/auth/cli/refresh", Reply::json(401, "{}"));
    auto r = helper({"get"}, "h");
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "refresh rejected (401 Unauthorized) — run `tavro login`\n");
    EXPECT_EQ(api.only("POST", "/v1/auth/cli/refresh").body, R"({"refresh_token":""})");
}

// Twelve helpers start together against one expired session. Each must print a token the fake API
// issued, and the record must end with one of them and the original refresh token.
TEST_F(CredentialHelper, ConcurrentRefreshesAllSucceed) {
    std::atomic<int> issued{0};
    std::mutex mu;
    std::set<std::string> tokens;
    api.on("POST", "/v1/auth/cli/refresh", [&](const Recorded&) {
        std::string t =
            make_jwt_payload(Json{{"exp", unix_now() + 3600}, {"n", issued.fetch_add(1)}});
        // The handler can be called from several requests, so tokens is guarded by mu, which the
        // checking loop below also takes.
        std::lock_guard<std::mutex> lock(mu);
        tokens.insert(t);
        return Reply::json(200, Json{{"token", t}}).after(std::chrono::milliseconds(30));
    });
    save_session(make_jwt(unix_now() - 1));
    std::vector<std::unique_ptr<Process>> procs;
    for (int i = 0; i < 12; ++i) {
        RunOptions o = options();
        o.argv0 = "docker-credential-tavro";
        o.stdin_text = "registry.example";
        procs.push_back(spawn_tavro({"get"}, o));
    }
    for (auto& p : procs) {
        auto r = p->wait();
        EXPECT_EQ(r.code, 0) << r.err;
        // With the third argument false, unparsable output yields a non-object value and fails the
        // assertion below instead of throwing out of the test.
        auto reply = Json::parse(r.out, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << r.out;
        std::lock_guard<std::mutex> lock(mu);
        EXPECT_EQ(tokens.count(reply["Secret"].get<std::string>()), 1u);
    }
    auto saved = saved_credentials();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(tokens.count(saved->session_token), 1u);
    EXPECT_EQ(saved->refresh_token, refresh_token);
    EXPECT_EQ(file_mode(credentials_path(home.path)), 0600u);
    // After the concurrent writes, only the record remains in its folder.
    EXPECT_EQ(folder_names(home / ".config/tavro").size(), 1u);
}

}  // namespace

namespace {

// The hidden credential-helper command gives the same results as the helper's file name, with
// --json before or after the verb. The get reply is not wrapped in an envelope, and errors still
// name docker-credential-tavro.
TEST_F(CredentialHelper, HiddenCommandBehavesTheSame) {
    save_session(make_jwt(unix_now() + 600));
    RunOptions o = options();
    o.stdin_text = "registry.example\n";
    auto r = tavro({"--json", "credential-helper", "get"}, o);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, dump_compact(Json{{"Secret", session_token},
                                       {"ServerURL", "registry.example"},
                                       {"Username", "_token"}}) +
                         "\n");
    EXPECT_EQ(r.err, "");
    r = tavro({"credential-helper", "store", "--json"}, o);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out + r.err, "");
    // list needs no stdin and still prints "{}" with no newline.
    r = tavro({"credential-helper", "list"});
    EXPECT_EQ(r.out, "{}");
    r = tavro({"--json", "credential-helper", "nope"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "docker-credential-tavro: unknown verb 'nope'\n");
    // Once the record is removed, get through this command also exits 3 as not logged in.
    std::filesystem::remove(credentials_path(home.path));
    r = tavro({"credential-helper", "get", "--json"}, o);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, kNotLoggedIn);
}

}  // namespace
