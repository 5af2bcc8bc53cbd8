#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "upgrade/replace.h"

namespace tavro::upgrade {
namespace {

namespace fs = std::filesystem;

class UpgradeReplaceFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tavro-replace-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        exe = dir / "tavro";
        write(exe, "old build");
        fs::permissions(exe, fs::perms(0750));
    }
    void TearDown() override { fs::remove_all(dir); }

    static void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path staged() const { return dir / staged_name(); }

    fs::path dir;
    fs::path exe;
};

TEST_F(UpgradeReplaceFiles, InstallsTheNewContentWithTheOldModeAndLeavesNothingBehind) {
    write(dir / "tavro.old", "backup of an earlier upgrade");
    ASSERT_TRUE(replace_executable(exe, "new build"));
    EXPECT_EQ(read(exe), "new build");
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, fs::perms(0750));
    EXPECT_EQ(names(), std::vector<std::string>{"tavro"});
}

TEST_F(UpgradeReplaceFiles, APlantedLinkAtTheStagedNameIsNotFollowed) {
    fs::path victim = dir / "victim";
    write(victim, "keep me");
    fs::create_symlink(victim, staged());
    ASSERT_TRUE(replace_executable(exe, "new build"));
    EXPECT_EQ(read(victim), "keep me");
    EXPECT_EQ(read(exe), "new build");
}

TEST_F(UpgradeReplaceFiles, StagedFileThatCannotBeWrittenChangesNothing) {
    // A non-empty directory under the staged name refuses the file, also for root.
    fs::create_directories(staged() / "x");
    write(dir / "tavro.old", "earlier backup");
    auto r = replace_executable(exe, "new build");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "could not write to " + dir.string() + ": File exists");
    EXPECT_EQ(read(exe), "old build");
    EXPECT_EQ(read(dir / "tavro.old"), "earlier backup");
}

TEST_F(UpgradeReplaceFiles, TargetThatCannotBeMovedAsideIsUntouched) {
    fs::create_directories(dir / "tavro.old" / "x");
    auto r = replace_executable(exe, "new build");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("could not move the running executable aside: "))
        << r.error();
    EXPECT_EQ(read(exe), "old build");
    EXPECT_FALSE(fs::exists(staged()));
}

TEST_F(UpgradeReplaceFiles, FailedInstallRollsBack) {
    int calls = 0;
    auto rename_fn = [&](const char* from, const char* to) {
        if (++calls == 2) {  // the staged file moving in
            errno = EACCES;
            return -1;
        }
        return ::rename(from, to);
    };
    auto r = replace_executable(exe, "new build", rename_fn);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "could not install the new binary at " + exe.string() + ": Permission denied");
    EXPECT_EQ(read(exe), "old build");
    EXPECT_EQ(names(), std::vector<std::string>{"tavro"});
}

TEST_F(UpgradeReplaceFiles, NoFolderNoInstall) {
    EXPECT_EQ(replace_executable("", "x").error(), "cannot determine install directory");
    EXPECT_EQ(replace_executable("/", "x").error(), "cannot determine install directory");
}

TEST_F(UpgradeReplaceFiles, HelperCopyIsRefreshedOnlyWhenItIsARegularFile) {
    fs::path helper = dir / "docker-credential-tavro";
    // Missing: not created.
    EXPECT_EQ(refresh_cred_helper(exe, "new build"), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(helper)));

    // A link is left alone, and so is what it points at.
    fs::create_symlink(exe, helper);
    EXPECT_EQ(refresh_cred_helper(exe, "new build"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(helper));
    EXPECT_EQ(read(exe), "old build");

    fs::remove(helper);
    write(helper, "old helper");
    EXPECT_EQ(refresh_cred_helper(exe, "new build"), helper);
    EXPECT_EQ(read(helper), "new build");
    EXPECT_EQ(names(), (std::vector<std::string>{"docker-credential-tavro", "tavro"}));
}

TEST(UpgradeCurrentExe, IsTheRunningProgram) {
    auto p = current_exe();
    ASSERT_TRUE(p) << p.error();
    EXPECT_TRUE(p->is_absolute());
    EXPECT_EQ(p->filename(), "unit_tests");
}

}  // namespace
}  // namespace tavro::upgrade
