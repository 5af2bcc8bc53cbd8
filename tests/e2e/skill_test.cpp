// `tavro skill` end to end: the bundled document printed byte for byte, or installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "e2e/process.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;

class Skill : public ::testing::Test {
protected:
    void SetUp() override {
        if (!grammar_ready()) GTEST_SKIP() << "the command grammar is not in this build yet";
        std::string tmpl = (fs::temp_directory_path() / "tavro-skill-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        home = root / "home";
        cwd = root / "work";
        fs::create_directories(home);
        fs::create_directories(cwd);
        doc = slurp(fs::path(TAVRO_SOURCE_DIR) / "resources" / "SKILL.md");
    }
    void TearDown() override { fs::remove_all(root); }

    Ran tavro(std::vector<std::string> args, std::map<std::string, std::string> env) {
        args.insert(args.begin(), TAVRO_BIN);
        env["PATH"] = "/usr/bin:/bin";
        return run_process(args, env, cwd);
    }
    Ran tavro(std::vector<std::string> args) { return tavro(std::move(args), {{"HOME", home.string()}}); }

    fs::path root, home, cwd;
    std::string doc;
};

TEST_F(Skill, PrintsTheDocumentExactly) {
    Ran r = tavro({"skill"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, doc);
    EXPECT_EQ(r.out.size(), 8065u);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 157);
    EXPECT_TRUE(r.out.starts_with("---\nname: tavro\ndescription: >-\n"));

    // --dir without --install changes nothing; JSON mode prints only the envelope.
    r = tavro({"--json", "skill", "--dir", "out"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, R"({"command":"skill","data":{"action":"print","bytes":8065,"name":"tavro"},"ok":true})" "\n");
    EXPECT_FALSE(fs::exists(cwd / "out"));
}

TEST_F(Skill, InstallsIntoTheSkillsFolderUnderHome) {
    fs::path file = home / ".claude" / "skills" / "tavro" / "SKILL.md";
    Ran r = tavro({"skill", "--install"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "tavro: installed Claude Code skill -> " + file.string() + "\n");
    EXPECT_EQ(slurp(file), doc);  // the final new line is kept
}

TEST_F(Skill, InstallsIntoTheNamedFolderAndOverwrites) {
    for (int run = 0; run < 2; ++run) {
        Ran r = tavro({"--json", "skill", "--install", "--dir", "out/nested"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out,
                  R"({"command":"skill","data":{"action":"install","name":"tavro","path":"out/nested/SKILL.md"},"ok":true})"
                  "\n");
        EXPECT_EQ(slurp(cwd / "out/nested/SKILL.md"), doc);
        fs::resize_file(cwd / "out/nested/SKILL.md", 3);  // a stale, shorter copy is replaced whole
    }
}

TEST_F(Skill, HomeComesFromHomeThenUserprofile) {
    const std::string rel = ".claude/skills/tavro/SKILL.md";
    struct Case {
        std::map<std::string, std::string> env;
        fs::path file;
    };
    const Case cases[] = {
        {{{"USERPROFILE", (root / "profile").string()}}, root / "profile" / rel},
        // Set but empty: relative to the current folder, USERPROFILE not consulted.
        {{{"HOME", ""}, {"USERPROFILE", (root / "profile2").string()}}, cwd / rel},
    };
    for (const auto& c : cases) {
        Ran r = tavro({"skill", "--install"}, c.env);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(slurp(c.file), doc) << c.file;
    }
    EXPECT_FALSE(fs::exists(root / "profile2"));

    Ran r = tavro({"skill", "--install"}, {});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: cannot locate home dir — set HOME or pass --dir\n");
}

TEST_F(Skill, InstallFailures) {
    std::ofstream(cwd / "plain") << "a file";
    Ran r = tavro({"skill", "--install", "--dir", "plain/sub"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: cannot create plain/sub: Not a directory\n");

    fs::create_directories(cwd / "taken" / "SKILL.md");
    r = tavro({"--json", "skill", "--install", "--dir", "taken"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              R"({"command":"skill","error":{"code":"failure","message":"cannot write taken/SKILL.md: Is a directory"},"ok":false})"
              "\n");
}

}  // namespace
}  // namespace tavro::testing
