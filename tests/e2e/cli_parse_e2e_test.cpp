// The real binary: where help, version, usage errors and `docs` go, and their exit codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A temporary HOME that is also the working directory of every run.
class CliE2E : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tavro-cli-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result run(const std::vector<std::string>& words, const std::string& program = TAVRO_BIN) {
        std::vector<std::string> args{program};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string home = "HOME=" + dir_.string();
        std::vector<char*> envp{home.data(), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};

        fs::path out = dir_ / ".out", err = dir_ / ".err";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
        pid_t pid = 0;
        Result r;
        int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return r;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    fs::path dir_;
};

TEST_F(CliE2E, BareProgramPrintsRootHelpOnStderr) {
    Result r = run({});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("The tavro CLI — deploy apps and operate the fleet (ADR-0042)\n"));
    EXPECT_EQ(r.err, run({"--help"}).out);
}

TEST_F(CliE2E, ParseFailuresArePlainTextEvenWithJson) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--json"}, {"status", "extra", "--json"}, {"--json", "logs", "-f", "--no-follow"},
          {"--json", "secrets", "--json"}}) {
        Result r = run(words);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
        EXPECT_EQ(r.err.find("\"ok\""), std::string::npos);
    }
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
    EXPECT_EQ(help.out, run({"secrets"}).err);
}

TEST_F(CliE2E, HelperNameDiffersOnlyInCaseRunsTheCli) {
    fs::path copy = dir_ / "docker-credential-TAVRO";
    fs::copy_file(TAVRO_BIN, copy);
    Result r = run({"get"}, copy.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("error: unrecognized subcommand 'get'")) << r.err;
    EXPECT_NE(r.err.find("Usage: docker-credential-TAVRO [OPTIONS] <COMMAND>"), std::string::npos);
}

TEST_F(CliE2E, DocsJsonIsOneEnvelopeWithoutAnySetUp) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"docs", "--json"}, {"--json", "docs", "--full"}}) {
        Result r = run(words);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
        EXPECT_TRUE(r.out.starts_with("{\"command\":\"docs\",\"data\":{\"appToml\":{\"app\":\"string\","));
        EXPECT_NE(r.out.find("\"exitCodes\":{\"0\":\"ok\",\"1\":\"failure\",\"2\":\"usage\",\"3\":\"auth\","
                             "\"4\":\"not_found\",\"5\":\"conflict\",\"6\":\"deploy_failed\",\"7\":\"timeout\","
                             "\"8\":\"network\"},"),
                  std::string::npos);
        EXPECT_NE(r.out.find(",\"openapi\":\"/v1/openapi.json\"},\"ok\":true}\n"), std::string::npos);
        EXPECT_EQ(r.out.find("\"pg\""), std::string::npos);
        EXPECT_EQ(r.out.find("upgrade"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir_ / ".config"));
}

TEST_F(CliE2E, DocsHumanIsIndentedJsonThenLongHelp) {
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
