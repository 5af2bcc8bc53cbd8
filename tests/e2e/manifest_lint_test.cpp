// validate and diff.
#include <gtest/gtest.h>

#include "app_fixture.h"

namespace {

using namespace tavro::test;  // NOLINT

using Lint = AppTest;

// Validation must work with no credentials file and must send no request to the API. The plain and
// JSON forms are both checked against the same manifest.
TEST_F(Lint, ValidManifestOfflineAndWithoutCredentials) {
    // The credentials file is removed first, so any attempt to log in or call the server would
    // make this run fail or show up in api.requests().
    std::remove(credentials_path(home.path).c_str());
    manifest("app = \"web\"\n[deploy]\nimage = \"reg/web:1\"\n[http]\nport = 8080\n");
    auto r = tavro({"validate"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ app.toml is valid.\n");
    // In JSON mode the result {"valid":true} is wrapped in the envelope for the command
    // "validate".
    EXPECT_EQ(tavro({"validate", "--json"}).out, envelope("validate", R"({"valid":true})"));
    EXPECT_TRUE(api.requests().empty());
}

// Each case lists, in the order validate must report them, all the problems of one manifest. Every
// case exits with code 2.
TEST_F(Lint, EachProblem) {
    struct Case {
        const char* toml;
        Strings problems;
    } cases[] = {
        {"app = \"web\"\n",
         {"[deploy].image is required (or pass --image at deploy)",
          "[http].port is required for a web app"}},
        {"app = \" \"\n[deploy]\nimage = \"i\"\n[http]\nport = 1\n", {"`app` is required"}},
        {"app = \"s\"\nkind = \"static\"\n",
         {"[deploy].image is required (or pass --image at deploy)"}},
        {"app = \"c\"\nkind = \"cron\"\n[deploy]\nimage = \"i\"\n",
         {"[cron].schedule is required for a cron app"}},
        {"app = \"c\"\nkind = \"cron\"\n[deploy]\nimage = \" \"\n[cron]\nschedule = \"\"\n",
         {"[deploy].image is required (or pass --image at deploy)",
          "[cron].schedule is required for a cron app"}},
    };
    // The same manifest file is rewritten for each case, so no case sees the previous one.
    for (const Case& c : cases) {
        manifest(c.toml);
        auto r = tavro({"validate"});
        // Two expected outputs are built from the problem list. For problems p1 and p2, stdout
        // must be "✗ p1\n✗ p2\n" and the error message must be "p1; p2".
        std::string lines, message;
        for (const std::string& p : c.problems) {
            lines += "✗ " + p + "\n";
            // Because message is empty only for the first problem, the "; " separator goes only
            // between problems.
            message += (message.empty() ? "" : "; ") + p;
        }
        EXPECT_EQ(r.code, 2) << c.toml;
        EXPECT_EQ(r.out, lines);
        EXPECT_EQ(r.err, "error: " + message + "\n");
        // In JSON mode stdout stays empty. The error object goes to stderr with code "usage" and
        // the same joined message.
        auto j = tavro({"validate", "--json"});
        EXPECT_EQ(j.out, "");
        EXPECT_EQ(j.err, tavro::dump_compact(
                             tavro::Json{{"command", "validate"},
                                         {"error", {{"code", "usage"}, {"message", message}}},
                                         {"ok", false}}) +
                             "\n");
    }
    // Only the exact kind "web" needs a port.
    manifest("app = \"w\"\nkind = \"Web\"\n[deploy]\nimage = \"i\"\n");
    // "Web" with a capital letter is not the web kind, so no [http].port is demanded and validate
    // succeeds.
    EXPECT_EQ(tavro({"validate"}).code, 0);
    EXPECT_TRUE(api.requests().empty());
}

// A missing manifest gives code 4 (not_found) for both validate and diff. An unparsable manifest
// or a missing project gives code 2.
TEST_F(Lint, ManifestAndProjectFailures) {
    auto r = tavro({"validate"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: no app.toml in the current directory (run `tavro init`)\n");
    r = tavro({"diff", "--json"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, error_envelope("diff", "not_found",
                                    "no app.toml in the current directory (run `tavro init`)"));

    // A manifest without the `app` key is reported as an invalid app.toml, not as the "`app` is
    // required" problem. Only the prefix is compared.
    manifest("kind = \"web\"\n");
    r = tavro({"validate"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("error: invalid app.toml: ", 0), 0u) << r.err;
    EXPECT_EQ(tavro({"diff"}).code, 2);

    // Problems, but no project anywhere: only the project error.
    std::remove(context_path(home.path).c_str());
    manifest("app = \"web\"\n");
    r = tavro({"validate"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        "error: no project — pass --project, set it in app.toml, or `tavro projects use <p>`\n");
    EXPECT_EQ(tavro({"diff"}).code, 2);
    EXPECT_TRUE(api.requests().empty());
}

// Malformed or abusive TOML must end with code 2 and a parse report. The report starts with the
// given prefix and contains the expected last line as a line of its own.
TEST_F(Lint, HostileManifestsAreUsageErrors) {
    // Each of the 40 rounds opens an inline table, a dotted key of 513 parts and an array. The
    // nesting is therefore far past the 100 levels that the expected message names.
    std::string deep = "app = \"x\"\na = [\n";
    for (int i = 0; i < 40; ++i) {
        deep += "{ b";
        for (int j = 0; j < 512; ++j) deep += ".b";
        deep += " = [\n";
    }
    // The innermost value is 1. Each round is then closed with "]}", and the outer array a = [ is
    // closed last.
    deep += "1\n";
    for (int i = 0; i < 40; ++i) deep += "]}\n";
    deep += "]\n";
    struct Case {
        std::string toml;
        std::string last_line;  // of the report
    } cases[] = {
        {"\xc3\xa9",
         "Error while parsing root table: expected keys, tables, whitespace or comments, saw 'é'"},
        {"app = Ω\n", "Error while parsing value: could not determine value type"},
        {"app = \"a\"\n[env]\nCAFÉ = \"1\"\n",
         "Error while parsing key-value pair: expected '=', saw 'É'"},
        {deep, "tables and arrays nested too deeply (more than 100 levels)"},
        // Direction isolates in a quoted value are shown, not obeyed.
        {"app = \"w\"\n[scale]\nreplicas = \"1\u2067evil\u2069x\"\n",
         R"(invalid type: string "1\u{2067}evil\u{2069}x", expected i64)"},
    };
    for (const Case& c : cases) {
        manifest(c.toml);
        auto r = tavro({"validate"});
        // Only the first 40 characters of the manifest go into the failure note, which keeps the
        // deep case readable.
        EXPECT_EQ(r.code, 2) << c.toml.substr(0, 40);
        EXPECT_EQ(r.err.rfind("error: invalid app.toml: TOML parse error at line ", 0), 0u)
            << r.err;
        // The expected line is searched for with newlines on both sides, so it must be a whole
        // line of the report.
        EXPECT_NE(r.err.find("\n" + c.last_line + "\n"), std::string::npos) << r.err.substr(0, 400);
    }
    // A line-ending backslash followed by a character that is no blank.
    manifest("app = \"\"\"w\\\n  §\"\"\"\n[deploy]\nimage = \"i\"\n[http]\nport = 1\n");
    auto r = tavro({"validate"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(api.requests().empty());
}

// The app id a1 is found by listing the project's apps by name, and then the app is read. Because
// the manifest names the app, the -a flag does not change which app is compared.
TEST_F(Lint, DiffInSync) {
    manifest("app = \"web\"\n[deploy]\nimage = \"reg/web:2\"\n");
    api.on("GET", kWeb, Reply::json(200, R"({"spec":{"image":"reg/web:2","replicas":1}})"));
    auto r = tavro({"diff", "-a", "api"});  // -a is ignored: the manifest names the app
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ app.toml matches the server's desired state.\n");
    EXPECT_EQ(api.calls(),
              (Strings{"GET /v1/projects/proj/apps", "GET /v1/projects/proj/apps/a1"}));
    // When the app is in sync, the JSON result has an empty diff list and inSync true.
    EXPECT_EQ(tavro({"diff", "--json"}).out, envelope("diff", R"({"diff":[],"inSync":true})"));
}

// The local image holds escaped quotes. The text form prints both values quoted, so the inner
// quotes appear escaped as \".
TEST_F(Lint, DiffWithChanges) {
    manifest("app = \"web\"\n[deploy]\nimage = \"reg/web:\\\"3\\\"\"\n[scale]\nreplicas = 4\n");
    api.on("GET", kWeb, Reply::json(200, R"({"spec":{"image":"reg/web:2","replicas":2}})"));
    auto r = tavro({"diff"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "~ image: local=\"reg/web:\\\"3\\\"\" server=\"reg/web:2\"\n~ replicas: local=4 "
              "server=2\n");
    auto j = tavro({"diff", "--json"});
    EXPECT_EQ(j.code, 0);
    EXPECT_EQ(j.out,
              envelope("diff",
                       R"({"diff":[{"field":"image","local":"reg/web:\"3\"","server":"reg/web:2"},)"
                       R"({"field":"replicas","local":4,"server":2}],"inSync":false})"));

    // No local image: the image is not compared; a missing server count is 0.
    manifest("app = \"web\"\n");
    api.on("GET", kWeb, Reply::json(200, R"({"spec":{"image":"anything"}})"));
    EXPECT_EQ(tavro({"diff"}).out, "~ replicas: local=1 server=0\n");
}

// Exit codes for diff failures: 4 for an app missing from the project, 1 for an HTTP error, and 3
// when there are no credentials.
TEST_F(Lint, DiffFailures) {
    // The manifest's name "ghost" is used even though -a names an app that exists.
    manifest("app = \"ghost\"\n");
    auto r = tavro({"diff", "-a", "web"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: app 'ghost' not found in project proj\n");
    manifest("app = \"web\"\n");
    api.on("GET", kWeb, Reply::json(503, "{}"));
    r = tavro({"diff"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: HTTP 503 Service Unavailable\n");
    std::remove(credentials_path(home.path).c_str());
    // Requests are cleared so that the empty() check below covers only the run without
    // credentials.
    api.clear_requests();
    EXPECT_EQ(tavro({"diff"}).code, 3);
    EXPECT_TRUE(api.requests().empty());
}

}  // namespace
