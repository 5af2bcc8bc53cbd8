// Help pages and the version flag: where they go, their exit codes and their texts.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "cli/parse.h"

namespace tavro::cli {
namespace {

// Runs the parser on "tavro" followed by the given words and returns the exit it asks for. If the
// words parse into a Cli instead, it records a non-fatal failure and returns a default ParseExit,
// so the caller's checks on code, stream and text fail visibly and the test is not aborted.
ParseExit exit_of(const std::vector<std::string>& words) {
    // Element zero is the program path, and usage lines take the program name from it, so every
    // page here reads "Usage: tavro".
    std::vector<std::string> args{"tavro"};
    args.insert(args.end(), words.begin(), words.end());
    ParseOutcome out = parse_args(args);
    if (auto* e = std::get_if<ParseExit>(&out)) return *e;
    ADD_FAILURE() << "parsed without an exit";
    return {};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each list reaches a help page by a different route: the flags, the help verb with or without a
// target, help after a global option, and help after another option of run. In the parse tests
// "run ls -h" keeps -h as a command word, so for run, -h asks for help only before the first
// trailing word.
TEST(Help, RequestedHelpGoesToStdoutWithExitZero) {
    const std::vector<std::string> lines[] = {
        {"--help"},
        {"-h"},
        {"help"},
        {"status", "--help"},
        {"secrets", "-h"},
        {"help", "secrets"},
        {"secrets", "help", "set"},
        {"help", "db", "create"},
        {"logs", "stats", "--help"},
        {"--json", "status", "-h"},
        {"run", "--image", "x", "-h"},
        {"upgrade", "--help"},
    };
    for (const auto& words : lines) {
        ParseExit e = exit_of(words);
        EXPECT_EQ(e.code, 0);
        EXPECT_FALSE(e.to_stderr);
        EXPECT_TRUE(contains(e.text, "Usage: tavro")) << e.text;
    }
}

// A group called with no verb shows its own page as a refusal: exit 2 on stderr, but without the
// "error:" prefix that ordinary usage errors start with. The db row expects the pg usage line, so
// the alias shares pg's page.
TEST(Help, EmptyGroupsShowTheirHelpOnStderrWithExitTwo) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "Usage: tavro [OPTIONS] <COMMAND>\n"},
        {{"secrets"}, "Usage: tavro secrets [OPTIONS] <COMMAND>\n"},
        {{"domains"}, "Usage: tavro domains [OPTIONS] <COMMAND>\n"},
        {{"projects"}, "Usage: tavro projects [OPTIONS] <COMMAND>\n"},
        {{"pg"}, "Usage: tavro pg [OPTIONS] <COMMAND>\n"},
        {{"db"}, "Usage: tavro pg [OPTIONS] <COMMAND>\n"},
        {{"--json", "secrets"}, "Usage: tavro secrets [OPTIONS] <COMMAND>\n"},
    };
    for (const auto& [words, usage] : cases) {
        ParseExit e = exit_of(words);
        EXPECT_EQ(e.code, 2);
        EXPECT_TRUE(e.to_stderr);
        EXPECT_FALSE(e.text.starts_with("error:"));
        EXPECT_TRUE(contains(e.text, usage)) << e.text;
    }
    // The page shown for a bare group is the same text as the one asked for with --help or the
    // help verb. Only the stream and the exit code differ.
    EXPECT_EQ(exit_of({}).text, exit_of({"--help"}).text);
    EXPECT_EQ(exit_of({"secrets"}).text, exit_of({"help", "secrets"}).text);
    EXPECT_EQ(exit_of({"secrets"}).text, exit_of({"secrets", "--help"}).text);
    // logs needs no verb: alone it is a command, not a help request.
    EXPECT_TRUE(std::holds_alternative<Cli>(parse_args({"tavro", "logs"})));
}

// --version and -V answer at the root, even after a global option, and print one line to stdout
// with exit 0.
TEST(Help, VersionOnTheRootOnly) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--version"}, {"-V"}, {"--json", "--version"}}) {
        ParseExit e = exit_of(words);
        EXPECT_EQ(e.code, 0);
        EXPECT_FALSE(e.to_stderr);
        EXPECT_EQ(e.text, "tavro 0.2.1\n");
    }
    // After a command the same flag is no longer known, so it becomes an ordinary usage error with
    // exit 2.
    EXPECT_EQ(exit_of({"status", "-V"}).code, 2);
}

TEST(Help, RootListsTheVisibleCommandsInOrder) {
    std::string page = exit_of({"--help"}).text;
    EXPECT_TRUE(
        page.starts_with("The tavro CLI — deploy apps and operate the fleet (ADR-0042)\n\n"
                         "Usage: tavro [OPTIONS] <COMMAND>\n\nCommands:\n  login "));
    const char* order[] = {"login",    "logout",   "whoami",   "configure-docker",
                           "init",     "launch",   "deploy",   "status",
                           "logs",     "open",     "releases", "rollback",
                           "destroy",  "validate", "diff",     "events",
                           "doctor",   "docs",     "sizes",    "scale",
                           "run",      "runs",     "secrets",  "domains",
                           "projects", "pg",       "upgrade",  "completions",
                           "skill",    "help"};
    // at moves past each hit, so every name has to appear after the one before it. The pattern
    // starts with a newline and two spaces, so it matches only the start of a list row. It ends
    // with a space, so the row for "runs" cannot satisfy "run".
    std::size_t at = 0;
    for (const char* name : order) {
        std::size_t found = page.find(std::string("\n  ") + name + " ", at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found + 1;
    }
    // The hidden credential-helper command and the db alias both parse, yet neither gets a row on
    // the root page.
    EXPECT_FALSE(contains(page, "credential-helper"));
    EXPECT_FALSE(contains(page, "\n  db "));
    // These rows are matched with their exact padding, so the column widths of the root page are
    // part of what is tested.
    EXPECT_TRUE(contains(
        page, "  upgrade           Update this CLI to the version published on cli.tavro.dev\n"));
    EXPECT_TRUE(contains(
        page, "  -a, --app <APP>          Override the app name (else app.toml's `app`)\n"));
    EXPECT_TRUE(contains(page, "  -V, --version            Print version\n"));
}

// A hidden command still has a full page of its own when it is asked for by name.
TEST(Help, CommandPagesCarryTheirTexts) {
    EXPECT_TRUE(
        contains(exit_of({"credential-helper", "--help"}).text,
                 "The Docker/Podman credential-helper protocol (hidden; normally reached via the "
                 "`docker-credential-tavro` symlink, not invoked by name)\n"));
    EXPECT_TRUE(contains(exit_of({"credential-helper", "--help"}).text,
                         "One of: get | store | erase | list"));
    std::string logs = exit_of({"logs", "--help"}).text;
    EXPECT_TRUE(contains(logs, "      --limit <LIMIT>          [default: 200]\n"));
    EXPECT_TRUE(contains(logs, "      --no-color\n"));
    EXPECT_TRUE(contains(logs, "  -q, --query <Q>  "));
    EXPECT_TRUE(contains(exit_of({"logs", "stats", "-h"}).text,
                         "Time buckets in the histogram [default: 60]"));
    EXPECT_TRUE(contains(exit_of({"completions", "-h"}).text,
                         "[possible values: bash, elvish, fish, powershell, zsh]"));
    EXPECT_TRUE(contains(exit_of({"domains", "--help"}).text,
                         "\n  list\n  add\n  remove\n  check\n  help "));
    EXPECT_TRUE(
        contains(exit_of({"projects", "--help"}).text, "\n  use   Set the default project"));
    EXPECT_TRUE(contains(exit_of({"run", "--help"}).text,
                         "  [COMMAND]...             The command to run (after `--`)\n"));
    // TAVRO_DEFAULT_REGISTRY is joined into the expected text by adjacent-literal concatenation,
    // so it has to expand to a string literal.
    EXPECT_TRUE(contains(exit_of({"configure-docker", "--help"}).text,
                         "[default: " TAVRO_DEFAULT_REGISTRY "]"));
    // The long form shows the long description where there is one.
    std::string short_failover = exit_of({"pg", "failover", "-h"}).text;
    // -h gives the short about line and --help gives the long description. The help option's own
    // row on each page names the other form.
    std::string long_failover = exit_of({"pg", "failover", "--help"}).text;
    EXPECT_TRUE(
        short_failover.starts_with("Turn automatic failover on or off for a running database "
                                   "(ADR-0061 §7a)\n\nUsage:"));
    EXPECT_TRUE(long_failover.starts_with(
        "Turn automatic failover on or off for a running database (ADR-0061 §7a).\n\n"
        "The only ordered setting that can be changed while the database serves: it decides who "
        "promotes, "
        "not how the data is stored, so nothing has to be rebuilt for it to take "
        "effect.\n\nUsage:"));
    EXPECT_TRUE(contains(short_failover,
                         "  -h, --help               Print help (see more with '--help')\n"));
    EXPECT_TRUE(contains(long_failover,
                         "  -h, --help               Print help (see a summary with '-h')\n"));
    EXPECT_TRUE(
        contains(exit_of({"pg", "create", "-h"}).text,
                 "e.g. \"allow tcp/5432 from <app-server-SG>\". Omit ⇒ no VIP-level filtering"));
}

}  // namespace
}  // namespace tavro::cli
