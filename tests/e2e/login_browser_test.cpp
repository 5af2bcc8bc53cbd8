// `tavro login` in the browser flow, with curl as the browser and a stand-in xdg-open.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "harness/harness.h"
#include "session/api.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;
using tavro::session::Credentials;

// Each test gets its own bin directory holding an xdg-open script that records the URL it is
// given, and login_options puts bin first in PATH so that script is the one the program finds.
class BrowserLogin : public TavroTest {
  protected:
    void SetUp() override {
        // printf '%s' writes the first argument with no trailing newline, so the file's contents
        // equal the URL exactly.
        write_script(bin / "xdg-open", "printf '%s' \"$1\" > '" + (bin / "opened") + "'\n");
    }
    RunOptions login_options(std::map<std::string, std::optional<std::string>> env = {}) const {
        // emplace leaves a PATH that the caller already passed untouched, so only the default PATH
        // gets bin in front.
        env.emplace("PATH", bin.path + ":" + kDefaultPath);
        RunOptions o = options(std::move(env));
        // The program's home is the fixture's home, which is where credentials_path and
        // saved_credentials look afterwards.
        o.home = home.path;
        o.cwd = cwd.path;
        return o;
    }
    // The sign-in URL as handed to the browser.
    std::string opened_url() const {
        // The program launches the browser on its own schedule, so this polls for up to 500 × 5
        // ms, about 2.5 s; if nothing is written, it returns empty, return_address then yields
        // empty, and the caller's ASSERT fails.
        for (int i = 0; i < 500; ++i) {
            if (auto url = read_file(bin / "opened"); url && !url->empty()) return *url;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }
    // The return address inside a sign-in URL, decoded.
    static std::string return_address(const std::string& url) {
        std::smatch m;
        // Built once and shared by every call; the groups capture the port digits and a
        // 32-character lowercase hex nonce from the percent-encoded loopback URL.
        static const std::regex re(
            "return_to=http%3A%2F%2F127\\.0\\.0\\.1%3A([0-9]+)%2Fcallback%2F([0-9a-f]{32})");
        // An empty result means no match; every caller asserts it is non-empty.
        if (!std::regex_search(url, m, re)) return {};
        return "http://127.0.0.1:" + m[1].str() + "/callback/" + m[2].str();
    }
    static RunResult curl(const std::string& url) {
        RunOptions o;
        o.program = "/usr/bin/curl";
        // -i puts the status line and headers in out, so tests can compare the whole response;
        // --max-time 5 keeps a silent listener from hanging the test.
        return run_tavro({"-s", "-i", "--max-time", "5", url}, o);
    }
    // The exact HTML the listener answers with, so tests can match a response body byte for byte.
    static std::string page(const std::string& message) {
        return "<!doctype html><meta charset=utf-8><title>tavro</title><body "
               "style=\"font-family:system-ui;"
               "max-width:32rem;margin:4rem auto;text-align:center\"><h2>tavro CLI</h2><p>" +
               message + "</p></body>";
    }
    TempDir bin;
};

TEST_F(BrowserLogin, CompletesThroughTheLoopbackCallback) {
    api.on("GET", "/v1/me", Reply::json(200, R"({"displayName":"Dana Scully"})"));
    // The --api value ends in "//", yet the expected URL and the saved credentials use api.base()
    // with no trailing slash.
    auto p =
        spawn_tavro({"login", "--api", api.base() + "//", "--email", "d+s@x.io"}, login_options());
    // The blank line ends the printed instructions, so once it appears the URL has been printed
    // and the browser launched.
    ASSERT_TRUE(p->wait_for_out("\n\n")) << p->err();
    const std::string url = opened_url();
    const std::string ret = return_address(url);
    ASSERT_FALSE(ret.empty()) << url;
    // login_hint is the --email value percent-encoded, with '+' as %2B and '@' as %40.
    EXPECT_EQ(url, api.base() + "/v1/auth/cli/hrd?return_to=" + tavro::urlencode(ret) +
                       "&login_hint=d%2Bs%40x.io");
    EXPECT_EQ(p->out(),
              "Opening your browser to sign in…\nIf it doesn't open, visit:\n  " + url + "\n\n");

    // token appears twice, and the later value tk-2 is the one saved and sent; %2B decodes to '+',
    // a bare '+' decodes to a space ("ac 1"), and the unknown "other" parameter is ignored.
    auto c = curl(ret + "?token=tk&refresh=r%2Bf&account=ac+1&token=tk-2&other=x");
    const std::string body =
        page("You're signed in to tavro. You can close this tab and return to the terminal.");
    // Pins 251 so that the Content-Length header below can be checked against the body's real
    // size.
    EXPECT_EQ(body.size(), 251u);
    EXPECT_EQ(c.out,
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 251\r\n"
              "Connection: close\r\n\r\n" +
                  body);
    auto r = p->wait();
    EXPECT_EQ(r.code, 0) << r.err;
    // Skips the browser instructions, which end at the first blank line.
    EXPECT_EQ(r.out.substr(r.out.find("\n\n") + 2), "✓ Logged in as Dana Scully.\n");
    EXPECT_EQ(read_file(credentials_path(home.path)),
              credentials_text(Credentials{api.base(), "ac 1", "tk-2", "r+f"}));
    EXPECT_EQ(file_mode(credentials_path(home.path)), 0600u);
    // The only API call is the profile lookup made with the new token; the callback itself never
    // reaches the API.
    ASSERT_EQ(api.requests().size(), 1u);
    EXPECT_EQ(api.requests()[0].header("Authorization"), "Bearer tk-2");
    // The listener is gone after its one connection.
    EXPECT_NE(curl(ret).code, 0);
}

TEST_F(BrowserLogin, JsonModeShowsNoUrl) {
    auto p = spawn_tavro({"login", "--json", "--api", api.base()}, login_options());
    const std::string ret = return_address(opened_url());
    ASSERT_FALSE(ret.empty());
    // Empty values still complete the login: exit 0, and each field is saved as an empty string.
    curl(ret + "?token=&refresh=&account=");
    auto r = p->wait();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"command":"login","data":{"account":"","api":")" + api.base() +
                         R"(","label":""},"ok":true})"
                         "\n");
    EXPECT_EQ(saved_credentials(), (Credentials{api.base(), "", "", ""}));
}

TEST_F(BrowserLogin, CallbacksThatDoNotCompleteTheLogin) {
    struct Case {
        std::string
            suffix;  // appended to the return address, or a whole path when it starts with "!"
        std::string message;
        std::string error;
    };
    const std::string unexpected = "Unexpected callback. You can close this tab.";
    const std::string missing = "error: login callback did not carry the expected tokens\n";
    // Requests to a path other than the issued callback get the "unexpected" page. An error
    // parameter takes precedence even when tokens are present. A missing refresh still shows the
    // signed-in page but fails. The bare return address with no query also fails.
    const Case cases[] = {
        {"!/callback?token=t&refresh=r&account=a", unexpected, missing},  // no nonce
        {"!/callback/00000000000000000000000000000000?token=t&refresh=r&account=a", unexpected,
         missing},
        {"!/favicon.ico", unexpected, missing},
        {"?error=access%20denied&token=t&refresh=r&account=a",
         "Login failed. You can close this tab and try again.",
         "error: identity provider returned an error: access denied\n"},
        {"?token=t&account=a",
         "You're signed in to tavro. You can close this tab and return to the terminal.", missing},
        {"", unexpected, missing},
    };
    // Prior credentials are written first so each case can check that a failed login leaves the
    // file exactly as it was.
    write_credentials(home.path, Credentials{"https://old", "old", "old-s", "old-r"});
    const auto before = read_file(credentials_path(home.path));
    for (const auto& c : cases) {
        ::unlink((bin / "opened").c_str());
        auto p = spawn_tavro({"login", "--api", api.base()}, login_options());
        std::string ret = return_address(opened_url());
        ASSERT_FALSE(ret.empty());
        std::string target = c.suffix.rfind('!', 0) == 0
                                 ? ret.substr(0, ret.find("/callback")) + c.suffix.substr(1)
                                 : ret + c.suffix;
        auto got = curl(target);
        // Uses find, not equality, because out also holds the status line and headers.
        EXPECT_NE(got.out.find(page(c.message)), std::string::npos) << c.suffix << "\n" << got.out;
        auto r = p->wait();
        EXPECT_EQ(r.code, 3) << c.suffix;
        EXPECT_EQ(r.err, c.error) << c.suffix;
        EXPECT_EQ(read_file(credentials_path(home.path)), before);
    }
}

// The one connection the listener accepts sends nothing and closes, and the program treats that as
// a callback without tokens.
TEST_F(BrowserLogin, AConnectionClosedWithoutARequest) {
    auto p = spawn_tavro({"login", "--api", api.base()}, login_options());
    std::string ret = return_address(opened_url());
    ASSERT_FALSE(ret.empty());
    // Strips the scheme and host prefix, then cuts at the first '/' to leave only the port digits.
    std::string port = ret.substr(std::string("http://127.0.0.1:").size());
    port = port.substr(0, port.find('/'));
    RunOptions o;
    o.program = "/bin/bash";
    // bash's /dev/tcp redirection opens descriptor 3 to the port, then closes it without writing
    // anything.
    run_tavro({"-c", "exec 3<>/dev/tcp/127.0.0.1/" + port + "; exec 3>&-"}, o);
    auto r = p->wait();
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "error: login callback did not carry the expected tokens\n");
}

// A non-blank TAVRO_API_TOKEN makes login succeed with no browser, no credentials file and no API
// request. The surrounding spaces in " key " do not stop it, and the reported api loses its
// trailing slash.
TEST_F(BrowserLogin, ServiceKeySkipsTheLogin) {
    auto r = tavro({"login", "--json"},
                   login_options({{"TAVRO_API_TOKEN", " key "}, {"TAVRO_API", "https://e/"}}));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(
        r.out,
        R"({"command":"login","data":{"api":"https://e","mode":"service-account-key"},"ok":true})"
        "\n");
    r = tavro({"login"}, login_options({{"TAVRO_API_TOKEN", "key"}}));
    EXPECT_EQ(r.out,
              "✓ Using the TAVRO_API_TOKEN service-account key — no browser login needed.\n");
    EXPECT_FALSE(file_exists(bin / "opened"));
    EXPECT_FALSE(file_exists(credentials_path(home.path)));
    EXPECT_TRUE(api.requests().empty());
}

// A key of only spaces counts as no key, so the browser flow starts. With TAVRO_API empty, the URL
// has no base and begins directly with the path.
TEST_F(BrowserLogin, BlankServiceKeyAndEmptyApiBase) {
    auto p = spawn_tavro({"login"}, login_options({{"TAVRO_API_TOKEN", "  "}, {"TAVRO_API", ""}}));
    std::string url = opened_url();
    EXPECT_EQ(url.rfind("/v1/auth/cli/hrd?return_to=http%3A%2F%2F127.0.0.1%3A", 0), 0u) << url;
    // No callback will come, so the process is killed rather than waited for.
    p->kill();
}

TEST_F(BrowserLogin, RemoteSessionsUsePairing) {
    api.on(
        "POST", "/v1/auth/cli/pair",
        Reply::json(
            200,
            R"({"pairingId":"p","secret":"s","verificationUrl":"https://v","interval":1,"expiresIn":60})"));
    api.on("POST", "/v1/auth/cli/claim",
           Reply::json(200, R"({"status":"ready","token":"t","refresh":"r","account":"a"})"));
    // SSH_TTY being set, even to an empty value, selects the pairing flow: the verification URL is
    // printed instead of opened, and claim is polled until it reports ready.
    auto r = tavro({"login", "--api", api.base()}, login_options({{"SSH_TTY", ""}}));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "To sign in, open this URL in a browser on any device:\n\n  https://v\n\n"
              "Waiting for you to finish signing in… (Ctrl-C to cancel)\n✓ Logged in as a.\n");
    EXPECT_FALSE(file_exists(bin / "opened"));
    EXPECT_EQ(saved_credentials(), (Credentials{api.base(), "a", "t", "r"}));
    // The first claim already answers "ready", so there is exactly one claim request.
    EXPECT_EQ(api.count("POST", "/v1/auth/cli/claim"), 1u);
}

}  // namespace
