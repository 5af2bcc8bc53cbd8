/*
 * Checks that parse_app_toml reads a TOML manifest into an AppToml or returns one error report.
 * Values are kept as written, and a table may be written as a header, a dotted key, an inline
 * table or an array read by position. Keys it does not use are skipped. A refusal names the found
 * value and the expected type, and it is raised for the first bad value in document order. It
 * comes as a report of line and column, the source line, a caret run and the message, with columns
 * and carets counting code points.
 */
#include <gtest/gtest.h>

#include <string>

#include "harness/text.h"
#include "manifest/app_toml.h"

namespace tavro::manifest {
namespace {

using test::last_line;

// Records a failure but still returns a default AppToml, so the caller's own checks run and report
// too.
AppToml read_ok(const std::string& text) {
    auto r = parse_app_toml(text);
    EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.error());
    return r.ok() ? r.value() : AppToml{};
}

// On an unexpected success it returns an empty string, which matches none of the expected messages
// or report heads.
std::string read_err(const std::string& text) {
    auto r = parse_app_toml(text);
    EXPECT_FALSE(r.ok()) << text;
    return r.ok() ? std::string() : r.error();
}

// A full manifest touching each main table, compared as a whole against a hand-built value.
TEST(ManifestReader, WorkedExample) {
    AppToml t = read_ok(
        "app = \"shop-api\"\n"
        "project = \"team-a\"\n"
        "region = \"eu\"\n"
        "network = [\"default\"]\n"
        "[deploy]\nimage = \"shop-api:1.4.2\"\n"
        "[http]\nport = 8080\n"
        "[http.checks]\npath = \"/healthz\"\ninterval = \"10s\"\n"
        "[env]\nLOG_LEVEL = \"info\"\nAPI_MODE = \"live\"\n"
        "[scale]\nreplicas = 2\nsize = \"small-1\"\n");
    // region is written in the document but not set here, and the equality below still holds.
    AppToml want;
    want.app = "shop-api";
    want.project = "team-a";
    // The top-level array ["default"] fills the network table by position, so its one string lands
    // in network.network.
    want.network.network = "default";
    want.deploy.image = "shop-api:1.4.2";
    want.http.port = 8080;
    want.http.checks.path = "/healthz";
    want.http.checks.interval = "10s";
    // Listed in a different order from the document; the comparison still holds.
    want.env = {{"API_MODE", "live"}, {"LOG_LEVEL", "info"}};
    want.scale.replicas = 2;
    want.scale.size = "small-1";
    EXPECT_EQ(t, want);
    // Keys absent from the document keep their defaults: kind is "web" and spa is false.
    EXPECT_EQ(t.kind, "web");
    EXPECT_FALSE(t.static_site.spa);
}

TEST(ManifestReader, ValuesKeptAsWritten) {
    struct Case {
        const char* text;
        void (*check)(const AppToml&);
    };
    // Empty and space-padded strings are kept, a literal string keeps its backslash, and negative
    // or zero numbers are not refused; 0x1F90 reads as 8080. An empty immutable array differs from
    // an absent one. An array given for a table fills its fields in order, drops extra elements,
    // and fills a nested table from a nested array. Dotted keys and inline tables read like
    // headers, and unused keys are skipped whatever their type.
    const Case cases[] = {
        {"app = \"\"", [](const AppToml& t) { EXPECT_EQ(t.app, ""); }},
        {"app = \"a\"\nkind = \"\"", [](const AppToml& t) { EXPECT_EQ(t.kind, ""); }},
        {"app = \"a\"\nkind = \"worker\"", [](const AppToml& t) { EXPECT_EQ(t.kind, "worker"); }},
        {"app = \" a \"", [](const AppToml& t) { EXPECT_EQ(t.app, " a "); }},
        {"app = 'lit\\x'", [](const AppToml& t) { EXPECT_EQ(t.app, "lit\\x"); }},
        {"app = \"a\"\n[http]\nport = -1\n[scale]\nreplicas = 0",
         [](const AppToml& t) {
             EXPECT_EQ(t.http.port, -1);
             EXPECT_EQ(t.scale.replicas, 0);
         }},
        {"app = \"a\"\n[http]\nport = 0x1F90",
         [](const AppToml& t) { EXPECT_EQ(t.http.port, 8080); }},
        {"app = \"a\"\n[static]\nimmutable = []",
         [](const AppToml& t) {
             ASSERT_TRUE(t.static_site.immutable.has_value());
             EXPECT_TRUE(t.static_site.immutable->empty());
         }},
        {"app = \"a\"\n[static]",
         [](const AppToml& t) { EXPECT_FALSE(t.static_site.immutable.has_value()); }},
        {"app = \"a\"\nscale = [3]",
         [](const AppToml& t) {
             // Given as [3], scale takes replicas from its single element and leaves size unset.
             EXPECT_EQ(t.scale.replicas, 3);
             EXPECT_FALSE(t.scale.size.has_value());
         }},
        {"app = \"a\"\ndeploy = []", [](const AppToml& t) { EXPECT_EQ(t.deploy, DeployTable{}); }},
        {"app = \"a\"\ndeploy = [\"img\", \"extra\"]",
         [](const AppToml& t) { EXPECT_EQ(t.deploy.image, "img"); }},
        {"app = \"a\"\nhttp = [80, [\"/h\", \"5s\"]]",
         [](const AppToml& t) {
             // The second element, itself an array, fills the checks table by position: path
             // first, then interval.
             EXPECT_EQ(t.http.port, 80);
             EXPECT_EQ(t.http.checks.path, "/h");
             EXPECT_EQ(t.http.checks.interval, "5s");
         }},
        {"app = \"a\"\n[http.checks]\ntimeout = \"3s\"",
         [](const AppToml& t) {
             // A header for http.checks alone makes the http table without setting port.
             EXPECT_FALSE(t.http.port.has_value());
             EXPECT_EQ(t.http.checks.timeout, "3s");
         }},
        {"app = \"a\"\ndeploy.image = \"dotted\"",
         [](const AppToml& t) { EXPECT_EQ(t.deploy.image, "dotted"); }},
        {"app = \"a\"\ndeploy = { image = \"inline\" }",
         [](const AppToml& t) { EXPECT_EQ(t.deploy.image, "inline"); }},
        {"app = \"a\"\nregion = [1, {x = 2}]\n[deploy]\nregistry = 5\n[database]\nsize = 1",
         [](const AppToml& t) { EXPECT_EQ(t.deploy, DeployTable{}); }},
        {"app = \"a\"\n[static]\ndir = \"out\"\nspa = true\nnot_found = \"404.html\"\nimmutable = "
         "[\"assets/\"]",
         [](const AppToml& t) {
             EXPECT_EQ(t.static_site.dir, "out");
             EXPECT_TRUE(t.static_site.spa);
             EXPECT_EQ(t.static_site.not_found, "404.html");
             EXPECT_EQ(t.static_site.immutable, std::vector<std::string>{"assets/"});
         }},
        {"app = \"a\"\n[cron]\nschedule = \"*/5 * * * *\"\ncommand = [\"run\", \"--all\"]\n"
         "[network]\nnetwork = \"n\"\nsecurity_groups = [\"a\", \"b\"]",
         [](const AppToml& t) {
             EXPECT_EQ(t.cron.schedule, "*/5 * * * *");
             EXPECT_EQ(t.cron.command, (std::vector<std::string>{"run", "--all"}));
             EXPECT_EQ(t.network.security_groups, (std::vector<std::string>{"a", "b"}));
         }},
    };
    // SCOPED_TRACE tags any failure raised in read_ok or in the check with the manifest text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        c.check(read_ok(c.text));
    }
}

// Only the last line of each report, the message, is compared. Integer fields expect i64, tables
// are named as struct plus type name, and sequences and maps are named without contents. Floats
// print with a decimal point and in full even for 1e300, with NaN and inf spelled out. A date-time
// is called a map where a string is wanted, but is shown with its text where a table or map is
// wanted. Escaped strings written before the bad value leave the message unchanged.
TEST(ManifestReader, RefusedValuesNameWhatWasFoundAndExpected) {
    struct Case {
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {"", "missing field `app`"},
        {"App = \"x\"", "missing field `app`"},
        {"app = 1", "invalid type: integer `1`, expected a string"},
        {"app = \"a\"\n[http]\nport = 8080.0",
         "invalid type: floating point `8080.0`, expected i64"},
        {"app = \"a\"\n[http]\nport = \"8080\"", "invalid type: string \"8080\", expected i64"},
        {"app = \"a\"\n[static]\nspa = \"true\"",
         "invalid type: string \"true\", expected a boolean"},
        {"app = \"a\"\n[static]\nimmutable = \"x\"",
         "invalid type: string \"x\", expected a sequence"},
        {"app = \"a\"\n[cron]\ncommand = [\"a\", 2]",
         "invalid type: integer `2`, expected a string"},
        {"app = \"a\"\n[env]\nX = 4", "invalid type: integer `4`, expected a string"},
        {"app = \"a\"\nenv = [\"A=1\"]", "invalid type: sequence, expected a map"},
        {"app = \"a\"\nenv = \"A=1\"", "invalid type: string \"A=1\", expected a map"},
        {"app = \"a\"\ndeploy = \"img\"",
         "invalid type: string \"img\", expected struct DeployTable"},
        {"app = \"a\"\nhttp = 80", "invalid type: integer `80`, expected struct HttpTable"},
        {"app = \"a\"\nhttp = { checks = true }",
         "invalid type: boolean `true`, expected struct HttpChecks"},
        {"app = \"a\"\nscale = 1.5",
         "invalid type: floating point `1.5`, expected struct ScaleTable"},
        {"app = \"a\"\nstatic = false",
         "invalid type: boolean `false`, expected struct StaticTable"},
        {"app = \"a\"\nnetwork = 1", "invalid type: integer `1`, expected struct NetworkTable"},
        {"app = \"a\"\ncron = \"x\"", "invalid type: string \"x\", expected struct CronTable"},
        {"app = \"a\"\n[[deploy]]\nimage = \"x\"", "invalid type: map, expected a string"},
        {"app = \"a\"\nkind = [\"web\"]", "invalid type: sequence, expected a string"},
        {"app = \"say \\\"hi\\\"\\n\"\nproject = 7",
         "invalid type: integer `7`, expected a string"},
        {"app = \"a\"\nproject = \"q\\\"\\\\\\t\"\nkind = 1e300",
         "invalid type: floating point `1" + std::string(300, '0') + ".0`, expected a string"},
        {"app = \"a\"\nkind = -0.0", "invalid type: floating point `-0.0`, expected a string"},
        {"app = \"a\"\nkind = nan", "invalid type: floating point `NaN`, expected a string"},
        {"app = \"a\"\nkind = -inf", "invalid type: floating point `-inf`, expected a string"},
        {"app = \"a\"\nkind = 0.000001",
         "invalid type: floating point `0.000001`, expected a string"},
        {"app = \"a\"\nkind = \"\\u0001\"\nproject = true",
         "invalid type: boolean `true`, expected a string"},
        {"app = \"a\"\ndeploy = { image = \"\\u0001é\" }\nkind = 3",
         "invalid type: integer `3`, expected a string"},
        // Date-times: "map" where a value is expected, named where a table is expected.
        {"app = 1979-05-27T07:32:00Z", "invalid type: map, expected a string"},
        {"app = \"a\"\ndeploy = 1979-05-27",
         "invalid type: date-time `1979-05-27`, expected struct DeployTable"},
        {"app = \"a\"\nenv = 07:32:00", "invalid type: date-time `07:32:00`, expected a map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(last_line(read_err(c.text)), c.message);
    }
}

TEST(ManifestReader, StringsInMessagesAreEscaped) {
    EXPECT_EQ(last_line(read_err("app = \"a\"\n[http]\nport = \"q\\\"\\\\\\t\\u0001é\"")),
              "invalid type: string \"q\\\"\\\\\\t\\u{1}é\", expected i64");
}

TEST(ManifestReader, FirstRefusalInDocumentOrderWins) {
    // Both keys are wrong; the one written first is reported, whatever the key order.
    EXPECT_EQ(last_line(read_err("project = 1\napp = 2")),
              "invalid type: integer `1`, expected a string");
    // Across tables too: replicas under [scale] comes first in the text and is the one reported,
    // ahead of image under [deploy].
    EXPECT_EQ(last_line(read_err("[scale]\nreplicas = \"x\"\n[deploy]\nimage = 5")),
              "invalid type: string \"x\", expected i64");
    // The same holds when the first bad value sits in a nested table such as http.checks.
    EXPECT_EQ(last_line(read_err("[http.checks]\npath = 1\n[deploy]\nimage = 5")),
              "invalid type: integer `1`, expected a string");
    // A missing app is only reported when everything else reads.
    EXPECT_EQ(last_line(read_err("kind = 1")), "invalid type: integer `1`, expected a string");
}

// A report is a header with line and column, an empty gutter line, the numbered source line, a
// caret line and the message, each ending in a newline.
TEST(ManifestReader, ReportShowsLineColumnAndCarets) {
    EXPECT_EQ(read_err(""),
              "TOML parse error at line 1, column 1\n"
              "  |\n"
              "1 | \n"
              "  | ^\n"
              "missing field `app`\n");
    EXPECT_EQ(read_err("# shop\nkind = \"web\"\n"),
              "TOML parse error at line 1, column 1\n"
              "  |\n"
              "1 | # shop\n"
              "  | ^\n"
              "missing field `app`\n");
    // The carets span the whole value, quotes included: "8080" is six code points, starting at
    // column 8.
    EXPECT_EQ(read_err("app = \"a\"\n[http]\nport = \"8080\"\n"),
              "TOML parse error at line 3, column 8\n"
              "  |\n"
              "3 | port = \"8080\"\n"
              "  |        ^^^^^^\n"
              "invalid type: string \"8080\", expected i64\n");
    // For an array of tables the carets cover its whole header, brackets included, ten characters.
    EXPECT_EQ(read_err("app = \"a\"\n[[deploy]]\nimage = \"x\"\n"),
              "TOML parse error at line 2, column 1\n"
              "  |\n"
              "2 | [[deploy]]\n"
              "  | ^^^^^^^^^^\n"
              "invalid type: map, expected a string\n");
    // Columns count code points, and so does the caret run, cut at the line end.
    EXPECT_EQ(read_err("app = \"a\"\n[http]\nport = \"éééé\"\n"),
              "TOML parse error at line 3, column 8\n"
              "  |\n"
              "3 | port = \"éééé\"\n"
              "  |        ^^^^^^\n"
              "invalid type: string \"éééé\", expected i64\n");
    // The array starts at column 11 and runs onto the next line, so the carets stop at the line's
    // end after ten code points, each euro sign or emoji counting as one.
    EXPECT_EQ(read_err("app = \"a\"\nkind = \"ü\"\nproject = [\"€\", \"😀\",\n\"x\" ]\n"),
              "TOML parse error at line 3, column 11\n"
              "  |\n"
              "3 | project = [\"€\", \"😀\",\n"
              "  |           ^^^^^^^^^^\n"
              "invalid type: sequence, expected a string\n");
    // A two-digit line number widens the gutter to three characters on every line; the array opens
    // at the very end of its line, so one caret remains.
    EXPECT_EQ(read_err("app = \"a\"\n\n\n\n\n\n\n\n\nkind = \"é\"\nproject = [\n\"x\" ]\n"),
              "TOML parse error at line 11, column 11\n"
              "   |\n"
              "11 | project = [\n"
              "   |           ^\n"
              "invalid type: sequence, expected a string\n");
    // A table made by a longer header is placed on its key.
    EXPECT_EQ(read_err("app = \"a\"\n[deploy.image.x]\n"),
              "TOML parse error at line 2, column 9\n"
              "  |\n"
              "2 | [deploy.image.x]\n"
              "  |         ^^^^^\n"
              "invalid type: map, expected a string\n");
    // A header naming a key that expects a string is placed on the whole header, from its opening
    // bracket.
    EXPECT_EQ(read_err("app = \"a\"\n[project]\n"),
              "TOML parse error at line 2, column 1\n"
              "  |\n"
              "2 | [project]\n"
              "  | ^^^^^^^^^\n"
              "invalid type: map, expected a string\n");
    // An array for a string field is reported as a sequence even inside an ordinary table.
    EXPECT_EQ(last_line(read_err("app = \"é\"\n[deploy]\nimage = [\"é\"]")),
              "invalid type: sequence, expected a string");
}

// Only the start of each report is checked, plus a gutter line and the final newline, so syntax
// messages themselves may read as they will.
TEST(ManifestReader, SyntaxErrorsArePlaced) {
    struct Case {
        const char* text;
        const char* head;
    };
    // A repeated key, a repeated header, an integer past std::int64_t, an unclosed string and a
    // missing value are all refused. Where a column is given it points at the character the reader
    // stopped on. For "app = " that is column 7, the newline. In the array it is the '}' at column
    // 11, and in the time it is the '.' at column 16.
    const Case cases[] = {
        {"app = \"a\"\napp = \"b\"\n", "TOML parse error at line 2, column "},
        {"app = \"a\"\n[deploy]\n[deploy]\n", "TOML parse error at line 3, column 1\n"},
        {"app = \"a\"\nport = 9223372036854775808\n", "TOML parse error at line 2, column "},
        {"app = \"a\n", "TOML parse error at line 1, column "},
        {"app = \n", "TOML parse error at line 1, column 7\n"},
        // Characters the reader does not expect where it looks for a key, a value or a time.
        {"app = \"a\"\n[!x]\n", "TOML parse error at line 2, column 2\n"},
        {"app = \"a\"\n[[ .x]]\n", "TOML parse error at line 2, column 4\n"},
        {"app = \"a\"\n[=]\n", "TOML parse error at line 2, column 2\n"},
        {"app = \"a\"\nx = [\"a\", }\"b\"]\n", "TOML parse error at line 2, column 11\n"},
        {"app = \"a\"\nt = 1979-05-27T.07:32:00Z\n", "TOML parse error at line 2, column 16\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string report = read_err(c.text);
        EXPECT_EQ(report.rfind(c.head, 0), 0u) << report;
        // "\n  | " is the gutter of a report whose line number has one digit, as every case here
        // has.
        EXPECT_NE(report.find("\n  | "), std::string::npos) << report;
        EXPECT_EQ(report.back(), '\n');
    }
}

}  // namespace
}  // namespace tavro::manifest
