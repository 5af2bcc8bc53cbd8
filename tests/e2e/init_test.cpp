// `tavro init`: the file it writes, its line and envelope, and its refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/utf8.h"
#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT

// The sections that close every app.toml written in these tests, after the kind-specific head.
const char* kTail =
    "\n[env]\n"
    "\n[scale]\nreplicas = 1\n"
    "\n[network]\n"
    "\n[cron]\n"
    "\n[static]\nspa = false\n";

class InitTest : public TavroTest {
  protected:
    // Runs in cwd/<dir>, a folder with a chosen name.
    RunResult init_in(const std::string& dir, const std::vector<std::string>& args) {
        ::mkdir((cwd / dir).c_str(), 0755);
        // mkdir's result is ignored, so a folder already made by write_file (b in the refusal
        // test) is reused.
        RunOptions o;
        o.cwd = cwd / dir;
        return tavro(args, o);
    }
};

TEST_F(InitTest, WebDefaultsNameTheAppAfterTheFolder) {
    RunResult r = init_in("shop", {"init"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The default kind is web on port 8080, with the app named after the folder.
    EXPECT_EQ(r.out, "✓ Wrote app.toml for app 'shop'.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(cwd / "shop/app.toml"), std::string("app = \"shop\"\nkind = \"web\"\n"
                                                            "\n[deploy]\n"
                                                            "\n[http]\nport = 8080\n"
                                                            "\n[http.checks]\n") +
                                                    kTail);
    // init makes no API request.
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(InitTest, FolderNameThatIsNotUtf8) {
    // A worker gets no [http] section, even when --port is given.
    RunResult r = init_in("caf\xE9", {"--json", "init", "--kind", "worker", "--port", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"command\":\"init\",\"data\":{\"app\":\"caf\uFFFD\",\"file\":\"app.toml\","
              "\"kind\":\"worker\"},"
              "\"ok\":true}\n");
    auto text = read_file(cwd / "caf\xE9/app.toml");
    ASSERT_TRUE(text);
    // rfind at position 0 tests that the text starts with the expected head.
    EXPECT_EQ(
        text->rfind("app = \"caf\uFFFD\"\nkind = \"worker\"\n\n[deploy]\n\n[http.checks]\n", 0), 0u)
        << *text;
}

// The app is named as every other reader of outside text would decode the folder's
// name: one U+FFFD for each maximal invalid sequence.
TEST_F(InitTest, FolderNamesDecodeAsEverywhereElse) {
    struct Case {
        std::string dir;
        std::string app;
    };
    const Case cases[] = {
        {"a\xE2\x82"
         "b",
         "a\uFFFDb"},
        {"\xF0\x9F\x98", "\uFFFD"},
        {"s\xED\xA0\x80", "s\uFFFD\uFFFD\uFFFD"},
        {"x\xC0\xAF", "x\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        // Checking utf8_lossy first ties each expected name to that function, so a mismatch below
        // points at init and not at the expected value.
        ASSERT_EQ(tavro::utf8_lossy(c.dir), c.app);
        RunResult r = init_in(c.dir, {"init", "--kind", "worker"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "✓ Wrote app.toml for app '" + c.app + "'.\n");
        auto text = read_file(cwd / (c.dir + "/app.toml"));
        ASSERT_TRUE(text) << c.app;
        EXPECT_TRUE(text->starts_with("app = \"" + c.app + "\"\n")) << *text;
    }
}

TEST_F(InitTest, EachKindWritesItsOwnText) {
    struct Case {
        std::vector<std::string> args;
        std::string envelope;
        std::string head;
    };
    // cron ignores --port. static without --name takes its folder's name. Explicitly empty name
    // and image are written as empty strings, not defaulted.
    const Case cases[] = {
        {{"--json", "init", "--name", "api", "--image", "ghcr.io/acme/api:1", "--port", "9000"},
         R"J({"command":"init","data":{"app":"api","file":"app.toml","kind":"web"},"ok":true})J",
         "app = \"api\"\nkind = \"web\"\n\n[deploy]\nimage = "
         "\"ghcr.io/acme/api:1\"\n\n[http]\nport = 9000\n"
         "\n[http.checks]\n"},
        {{"--json", "init", "--name", "job", "--kind", "cron", "--port", "9000"},
         R"J({"command":"init","data":{"app":"job","file":"app.toml","kind":"cron"},"ok":true})J",
         "app = \"job\"\nkind = \"cron\"\n\n[deploy]\n\n[http.checks]\n"},
        {{"--json", "init", "--kind", "static"},
         R"J({"command":"init","data":{"app":"site","file":"app.toml","kind":"static"},"ok":true})J",
         "app = \"site\"\nkind = \"static\"\n\n[deploy]\n\n[http.checks]\n"},
        {{"--json", "init", "--name", "", "--image", ""},
         R"J({"command":"init","data":{"app":"","file":"app.toml","kind":"web"},"ok":true})J",
         "app = \"\"\nkind = \"web\"\n\n[deploy]\nimage = \"\"\n\n[http]\nport = "
         "8080\n\n[http.checks]\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // n++ == 2 is true only for the third case, so the folders are d1, d2, site and d4; the
        // static case needs "site" as its app name.
        std::string dir = n++ == 2 ? "site" : "d" + std::to_string(n);
        RunResult r = init_in(dir, c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.envelope + "\n");
        EXPECT_EQ(read_file(cwd / dir + "/app.toml"), c.head + kTail);
    }
}

TEST_F(InitTest, RefusesWhenSomethingIsThere) {
    ::mkdir((cwd / "a").c_str(), 0755);
    ::mkdir((cwd / "a/app.toml").c_str(), 0755);  // a directory of that name
    RunResult r = init_in("a", {"init"});
    // Refusal exits 5, and JSON mode reports the code "conflict".
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: app.toml already exists (edit it, or delete it to re-init)\n");

    write_file(cwd / "b/app.toml", "keep me");
    r = init_in("b", {"--json", "init"});
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(
        r.err,
        R"J({"command":"init","error":{"code":"conflict","message":"app.toml already exists (edit it, or delete it to re-init)"},"ok":false})J"
        "\n");
    // The existing file is left untouched.
    EXPECT_EQ(read_file(cwd / "b/app.toml"), "keep me");
}

}  // namespace
