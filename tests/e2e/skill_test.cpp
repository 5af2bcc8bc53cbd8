// `tavro skill` end to end: the bundled document printed byte for byte, or installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "harness/harness.h"

namespace tavro::test {
namespace {

namespace fs = std::filesystem;

// The fixture reads the reference SKILL.md from the source tree. `run` replaces the program's
// environment entirely.
class Skill : public TavroTest {
  protected:
    void SetUp() override {
        auto text = read_file(fs::path(TAVRO_SOURCE_DIR) / "resources" / "SKILL.md");
        // If the reference copy cannot be read, the test stops here.
        ASSERT_TRUE(text.has_value());
        doc = *text;
    }

    // With HOME and the other variables exactly as given (nothing means unset).
    RunResult run(const std::vector<std::string>& args,
                  std::map<std::string, std::optional<std::string>> env) const {
        RunOptions o = options();
        // Without the harness's own home, HOME comes only from `env`. A missing or nullopt entry
        // leaves the variable unset.
        o.home.reset();
        o.env = std::move(env);
        return run_tavro(args, o);
    }
    RunResult run(const std::vector<std::string>& args) const {
        return run(args, {{"HOME", home.path}});
    }

    std::string doc;
};

// Besides being byte-equal to the source file, the size, line count and front-matter start are
// pinned as well.
TEST_F(Skill, PrintsTheDocumentExactly) {
    RunResult r = run({"skill"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, doc);
    EXPECT_EQ(r.out.size(), 8065u);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 157);
    EXPECT_TRUE(r.out.starts_with("---\nname: tavro\ndescription: >-\n"));

    // --dir without --install changes nothing; JSON mode prints only the envelope.
    r = run({"--json", "skill", "--dir", "out"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(
        r.out,
        R"({"command":"skill","data":{"action":"print","bytes":8065,"name":"tavro"},"ok":true})"
        "\n");
    EXPECT_FALSE(fs::exists(fs::path(cwd.path) / "out"));
}

TEST_F(Skill, InstallsIntoTheSkillsFolderUnderHome) {
    fs::path file = fs::path(home.path) / ".claude" / "skills" / "tavro" / "SKILL.md";
    RunResult r = run({"skill", "--install"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Without --dir, the target is .claude/skills/tavro/SKILL.md under HOME, and the full path is
    // printed.
    EXPECT_EQ(r.out, "tavro: installed Claude Code skill -> " + file.string() + "\n");
    EXPECT_EQ(read_file(file), doc);  // the final new line is kept
}

// The second round installs over a copy truncated to 3 bytes, so it checks a full overwrite. The
// JSON path stays relative, as given.
TEST_F(Skill, InstallsIntoTheNamedFolderAndOverwrites) {
    for (int round = 0; round < 2; ++round) {
        RunResult r = run({"--json", "skill", "--install", "--dir", "out/nested"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(
            r.out,
            R"({"command":"skill","data":{"action":"install","name":"tavro","path":"out/nested/SKILL.md"},"ok":true})"
            "\n");
        EXPECT_EQ(read_file(fs::path(cwd.path) / "out/nested/SKILL.md"), doc);
        fs::resize_file(fs::path(cwd.path) / "out/nested/SKILL.md",
                        3);  // a stale, shorter copy is replaced whole
    }
}

// HOME is used only when it is a non-empty, absolute, UTF-8 path; otherwise USERPROFILE is used.
// Each case here writes under its USERPROFILE.
TEST_F(Skill, HomeComesFromHomeThenUserprofile) {
    const std::string rel = ".claude/skills/tavro/SKILL.md";
    TempDir other;
    struct Case {
        std::map<std::string, std::optional<std::string>> env;
        fs::path file;
    };
    const Case cases[] = {
        {{{"USERPROFILE", (fs::path(other.path) / "profile").string()}},
         fs::path(other.path) / "profile" / rel},
        // A HOME that is empty, relative or not UTF-8 counts as unset.
        {{{"HOME", ""}, {"USERPROFILE", (fs::path(other.path) / "p2").string()}},
         fs::path(other.path) / "p2" / rel},
        {{{"HOME", "here"}, {"USERPROFILE", (fs::path(other.path) / "p3").string()}},
         fs::path(other.path) / "p3" / rel},
        {{{"HOME", (fs::path(other.path) / "h\xff").string()},
          {"USERPROFILE", (fs::path(other.path) / "p4").string()}},
         fs::path(other.path) / "p4" / rel},
    };
    for (const auto& c : cases) {
        RunResult r = run({"skill", "--install"}, c.env);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read_file(c.file), doc) << c.file;
    }
    // Nothing lands in cwd, and only the four profile folders exist, so the "h\xff" home was never
    // created.
    EXPECT_EQ(folder_names(cwd.path), std::vector<std::string>{});
    EXPECT_EQ(folder_names(other.path), (std::vector<std::string>{"p2", "p3", "p4", "profile"}));

    // And so does a USERPROFILE of that kind.
    for (const char* profile : {"", "here"}) {
        RunResult r = run({"skill", "--install"}, {{"HOME", ""}, {"USERPROFILE", profile}});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: cannot locate home dir — set HOME or pass --dir\n");
    }
    RunResult r = run({"skill", "--install"}, {});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: cannot locate home dir — set HOME or pass --dir\n");
    EXPECT_EQ(folder_names(cwd.path), std::vector<std::string>{});
}

// A parent that is a regular file fails with "Not a directory", and a SKILL.md that is a directory
// fails with "Is a directory". Both give exit 1, and in JSON the code is "failure".
TEST_F(Skill, InstallFailures) {
    write_file(cwd / "plain", "a file");
    RunResult r = run({"skill", "--install", "--dir", "plain/sub"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: cannot create plain/sub: Not a directory\n");

    fs::create_directories(fs::path(cwd.path) / "taken" / "SKILL.md");
    r = run({"--json", "skill", "--install", "--dir", "taken"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        R"({"command":"skill","error":{"code":"failure","message":"cannot write taken/SKILL.md: Is a directory"},"ok":false})"
        "\n");
}

}  // namespace
}  // namespace tavro::test
