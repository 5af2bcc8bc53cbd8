/*
 * Checks the TOML text that AppToml::serialize writes and the quoting helpers toml_string and
 * toml_key. Exact expected strings pin the section order, which headers appear, and how each
 * awkward string is spelled. Round trips through parse_app_toml check that the written text reads
 * back to an AppToml equal to the one written, field by field.
 */
#include <gtest/gtest.h>

#include <string>

#include "manifest/app_toml.h"
#include "manifest/toml_text.h"

namespace tavro::manifest {
namespace {

// Builds the smallest usable manifest. The port is set only for kind "web", so a cron manifest can
// show the writer without an [http] header; replicas is 1 in both cases.
AppToml init_like(const std::string& name, const std::string& kind) {
    AppToml t;
    t.app = name;
    t.kind = kind;
    if (kind == "web") t.http.port = 8080;
    t.scale.replicas = 1;
    return t;
}

TEST(ManifestWriter, WebManifestText) {
    // Every section header is written even when the section is empty. [static] always carries spa
    // = false, because that field is a bool and so always has a value.
    EXPECT_EQ(init_like("shop", "web").serialize(),
              "app = \"shop\"\n"
              "kind = \"web\"\n"
              "\n[deploy]\n"
              "\n[http]\nport = 8080\n"
              "\n[http.checks]\n"
              "\n[env]\n"
              "\n[scale]\nreplicas = 1\n"
              "\n[network]\n"
              "\n[cron]\n"
              "\n[static]\nspa = false\n");
}

// There is no port here, so the text goes straight from [deploy] to [http.checks]; the
// [http.checks] header is still written.
TEST(ManifestWriter, NoHttpHeaderWithoutPort) {
    AppToml t = init_like("job", "cron");
    t.deploy.image = "ghcr.io/acme/job:1";
    EXPECT_EQ(t.serialize(),
              "app = \"job\"\n"
              "kind = \"cron\"\n"
              "\n[deploy]\nimage = \"ghcr.io/acme/job:1\"\n"
              "\n[http.checks]\n"
              "\n[env]\n"
              "\n[scale]\nreplicas = 1\n"
              "\n[network]\n"
              "\n[cron]\n"
              "\n[static]\nspa = false\n");
}

// Sets every field, including edge values: an empty image is still written as image = "", and port
// -1 is written as it is. Env keys come out in key order ("A" before "b" before "with space"), and
// a key holding a space is quoted. An empty command list becomes [].
TEST(ManifestWriter, EveryFieldInDeclaredOrder) {
    AppToml t;
    t.app = "a";
    t.project = "p";
    t.kind = "static";
    t.deploy.image = "";
    t.http.port = -1;
    t.http.checks = {"/h", "10s", "2s"};
    t.env = {{"b", "2"}, {"A", "1"}, {"with space", "x"}};
    t.scale = {3, "small-1"};
    t.network = {"net", std::vector<std::string>{"g1", "g2"}};
    t.cron = {"* * * * *", std::vector<std::string>{}};
    t.static_site = {"out", true, "404.html", std::vector<std::string>{"assets/"}};
    EXPECT_EQ(t.serialize(),
              "app = \"a\"\nproject = \"p\"\nkind = \"static\"\n"
              "\n[deploy]\nimage = \"\"\n"
              "\n[http]\nport = -1\n"
              "\n[http.checks]\npath = \"/h\"\ninterval = \"10s\"\ntimeout = \"2s\"\n"
              "\n[env]\nA = \"1\"\nb = \"2\"\n\"with space\" = \"x\"\n"
              "\n[scale]\nreplicas = 3\nsize = \"small-1\"\n"
              "\n[network]\nnetwork = \"net\"\nsecurity_groups = [\"g1\", \"g2\"]\n"
              "\n[cron]\nschedule = \"* * * * *\"\ncommand = []\n"
              "\n[static]\ndir = \"out\"\nspa = true\nnot_found = \"404.html\"\nimmutable = "
              "[\"assets/\"]\n");
    // Parses the text back and requires equality with the original, so the writer and the reader
    // agree on every field set above.
    auto back = parse_app_toml(t.serialize());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), t);
}

TEST(ManifestWriter, StringSpellings) {
    using manifest::toml_string;
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir", "'C:\\dir'"},
        {"it's C:\\dir", "'''it's C:\\dir'''"},
        {"C:\\dir'", "\"C:\\\\dir'\""},
        {"a\tb\x01\x7f", "\"a\\tb\\u0001\\u007F\""},
        {"two\nlines", "\"\"\"\ntwo\nlines\"\"\""},
        {"back\\slash\nline", "'''\nback\\slash\nline'''"},
        {"é ✓", "\"é ✓\""},
    };
    for (const auto& c : cases) EXPECT_EQ(toml_string(c.in), c.out) << c.in;
    // A bare key is kept for letters, digits, underscore and dash; an empty key or one with a dot
    // is quoted, since a dot would split the key.
    EXPECT_EQ(manifest::toml_key("A_b-9"), "A_b-9");
    EXPECT_EQ(manifest::toml_key(""), "\"\"");
    EXPECT_EQ(manifest::toml_key("a.b"), "\"a.b\"");
}

// The texts hit each spelling and its corners: a leading newline, ''' inside, a trailing quote or
// backslash, and CRLF. Each text is used as a value, as an env key and inside a list, and the
// parsed manifest must equal the original.
TEST(ManifestWriter, AwkwardTextsReadBackEqual) {
    const std::string texts[] = {"",
                                 " ",
                                 "say \"hi\"",
                                 "C:\\dir",
                                 "it's C:\\dir",
                                 "C:\\dir'",
                                 "a\tb\x01\x7f",
                                 "two\nlines",
                                 "back\\slash\nline",
                                 "\nlead",
                                 "''quote\\",
                                 "trail\"",
                                 "é ✓",
                                 "a'''b\\",
                                 "x\r\ny"};
    for (const auto& s : texts) {
        AppToml t;
        t.app = s;
        t.kind = s;
        t.env[s] = s;
        t.cron.command = std::vector<std::string>{s, s};
        auto back = parse_app_toml(t.serialize());
        ASSERT_TRUE(back.ok()) << s << "\n" << t.serialize() << back.error();
        EXPECT_EQ(back.value(), t) << t.serialize();
    }
}

}  // namespace
}  // namespace tavro::manifest
