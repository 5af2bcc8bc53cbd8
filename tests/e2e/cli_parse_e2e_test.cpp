// The real binary: where help, version, usage errors and `docs` go, and their exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;

using Result = tavro::test::RunResult;

// A temporary HOME that is also the working directory of every run.
class CliE2E : public ::testing::Test {
  protected:
    // Each run uses the temporary folder as both HOME and working directory. `program` lets a test
    // run a renamed copy of the binary.
    Result run(const std::vector<std::string>& words, const std::string& program = TAVRO_BIN) {
        tavro::test::RunOptions o;
        o.home = home_.path;
        o.cwd = home_.path;
        o.program = program;
        return tavro::test::run_tavro(words, o);
    }

    tavro::test::TempDir home_;
    // Declared after home_, so home_ exists and has its path when dir_ copies it.
    fs::path dir_ = home_.path;
};

// With no arguments, root help goes to stderr with exit 2. It is the same text --help writes to
// stdout.
TEST_F(CliE2E, BareProgramPrintsRootHelpOnStderr) {
    Result r = run({});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(
        r.err.starts_with("The tavro CLI — deploy apps and operate the fleet (ADR-0042)\n"));
    EXPECT_EQ(r.err, run({"--help"}).out);
}

// Parse failures stay plain "error: " text on stderr with exit 2, even with --json. None of them
// holds the envelope's "ok" key.
TEST_F(CliE2E, ParseFailuresArePlainTextEvenWithJson) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--json"},
                                                  {"status", "extra", "--json"},
                                                  {"--json", "logs", "-f", "--no-follow"},
                                                  {"--json", "secrets", "--json"}}) {
        Result r = run(words);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
        EXPECT_EQ(r.err.find("\"ok\""), std::string::npos);
    }
    // A command group given without a sub-command prints its help to stderr and exits 2, even with
    // --json.
    Result group = run({"--json", "pg"});
    EXPECT_EQ(group.code, 2);
    EXPECT_EQ(group.out, "");
    EXPECT_TRUE(group.err.starts_with("Managed databases (ADR-0047)"));
}

TEST_F(CliE2E, HelpAndVersionGoToStdout) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--version"}, {"-V"}, {"--json", "--version"}}) {
        Result r = run(words);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "tavro 0.2.1\n");
        EXPECT_EQ(r.err, "");
    }
    Result help = run({"help", "secrets"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // "help secrets" prints to stdout exactly what a bare "secrets" prints to stderr.
    EXPECT_EQ(help.out, run({"secrets"}).err);
}

TEST_F(CliE2E, HelperNameDiffersOnlyInCaseRunsTheCli) {
    fs::path copy = dir_ / "docker-credential-TAVRO";
    fs::copy_file(TAVRO_BIN, copy);
    // Under this name the binary still parses as the normal CLI. "get" is rejected as an unknown
    // subcommand with exit 2, and the usage line shows the name it was started as.
    Result r = run({"get"}, copy.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("error: unrecognized subcommand 'get'")) << r.err;
    EXPECT_NE(r.err.find("Usage: docker-credential-TAVRO [OPTIONS] <COMMAND>"), std::string::npos);
}

// docs needs no login or saved settings. Under --json, in either word order, the output is one
// envelope whose keys are in sorted order.
TEST_F(CliE2E, DocsJsonIsOneEnvelopeWithoutAnySetUp) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"docs", "--json"}, {"--json", "docs", "--full"}}) {
        Result r = run(words);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        // The only newline is the last character, so the envelope fits on one line.
        ASSERT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
        EXPECT_TRUE(
            r.out.starts_with("{\"command\":\"docs\",\"data\":{\"appToml\":{\"app\":\"string\","));
        EXPECT_NE(
            r.out.find(
                "\"exitCodes\":{\"0\":\"ok\",\"1\":\"failure\",\"2\":\"usage\",\"3\":\"auth\","
                "\"4\":\"not_found\",\"5\":\"conflict\",\"6\":\"deploy_failed\",\"7\":\"timeout\","
                "\"8\":\"network\"},"),
            std::string::npos);
        EXPECT_NE(r.out.find(",\"openapi\":\"/v1/openapi.json\"},\"ok\":true}\n"),
                  std::string::npos);
        auto envelope = tavro::parse_json(r.out);
        ASSERT_TRUE(envelope);
        const tavro::Json& data = (**envelope)["data"];
        EXPECT_EQ(
            data["appToml"],
            tavro::Json::parse(R"({"app":"string","project":"string?","kind":"web|worker|cron",
            "deploy":{"image":"string"},"http":{"port":"int","checks":{"path":"string","interval":"dur",
            "timeout":"dur"}},"env":"map","scale":{"replicas":"int","size":"string"},
            "network":{"network":"string","security_groups":"[string]"},
            "cron":{"schedule":"cron","command":"[string]"}})"));
        EXPECT_EQ(data["commands"],
                  tavro::Json::parse(R"(["login","logout","whoami","configure-docker","init",
            "launch","deploy","status","logs","open","releases","rollback","destroy","validate",
            "diff","events","doctor","docs","sizes","scale","run","runs","secrets","domains",
            "projects","completions","skill"])"));
        EXPECT_EQ(data["cli"], "tavro");
        // Neither "pg" nor "upgrade" appears in the docs output, although the parser accepts "pg".
        EXPECT_EQ(r.out.find("\"pg\""), std::string::npos);
        EXPECT_EQ(r.out.find("upgrade"), std::string::npos);
    }
    // Running docs leaves no .config folder under HOME.
    EXPECT_FALSE(fs::exists(dir_ / ".config"));
}

TEST_F(CliE2E, DocsHumanIsIndentedJsonThenLongHelp) {
    // Without --json, docs prints the same data indented by two spaces, and --full appends the
    // root --help text.
    Result plain = run({"docs"});
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_TRUE(plain.out.starts_with("{\n  \"appToml\": {\n    \"app\": \"string\",\n"));
    EXPECT_TRUE(plain.out.ends_with("\n  \"openapi\": \"/v1/openapi.json\"\n}\n"));

    Result full = run({"docs", "--full"});
    EXPECT_EQ(full.code, 0);
    EXPECT_EQ(full.out, plain.out + run({"--help"}).out);
}

}  // namespace
