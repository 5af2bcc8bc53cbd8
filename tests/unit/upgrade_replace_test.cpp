/*
 * Tests replacing an installed executable in place. replace_executable writes the new content to a
 * staged file beside the target, moves the target aside to its backup path and renames the staged
 * file in. When a step fails it undoes the earlier ones, and when all succeed it leaves only the
 * target. The fixture creates the target with mode 0750 in a temporary directory. Also covered are
 * refreshing a credential-helper copy, locating the running program and deriving backup names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/files.h"
#include "upgrade/replace.h"

namespace tavro::upgrade {
namespace {

namespace fs = std::filesystem;

using test::read_file;
using test::write_file;

class UpgradeReplaceFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file(exe, "old build");
        // A mode other than the default, so the tests can see it carried to the new file.
        fs::permissions(exe, fs::perms(0750));
    }
    std::vector<std::string> names() const { return test::folder_names(dir); }
    fs::path staged() const { return dir / staged_name(); }

    test::TempDir tmp;
    const fs::path dir{tmp.path};
    const fs::path exe = dir / "tavro";
};

TEST_F(UpgradeReplaceFiles, InstallsTheNewContentWithTheOldModeAndLeavesNothingBehind) {
    // A leftover backup from an earlier upgrade must be gone afterwards.
    write_file(dir / "tavro.old", "backup of an earlier upgrade");
    ASSERT_TRUE(replace_executable(exe, "new build"));
    EXPECT_EQ(read_file(exe), "new build");
    // Masking with perms::all compares only the permission bits.
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, fs::perms(0750));
    EXPECT_EQ(names(), std::vector<std::string>{"tavro"});
}

TEST_F(UpgradeReplaceFiles, APlantedLinkAtTheStagedNameIsNotFollowed) {
    fs::path victim = dir / "victim";
    write_file(victim, "keep me");
    // A link at the staged name must be replaced by a new file, not written through.
    fs::create_symlink(victim, staged());
    ASSERT_TRUE(replace_executable(exe, "new build"));
    EXPECT_EQ(read_file(victim), "keep me");
    EXPECT_EQ(read_file(exe), "new build");
}

TEST_F(UpgradeReplaceFiles, StagedFileThatCannotBeWrittenChangesNothing) {
    // A non-empty directory under the staged name refuses the file, also for root.
    fs::create_directories(staged() / "x");
    write_file(dir / "tavro.old", "earlier backup");
    auto r = replace_executable(exe, "new build");
    ASSERT_FALSE(r);
    // The message names the directory and the system error text.
    EXPECT_EQ(r.error(), "could not write to " + dir.string() + ": File exists");
    EXPECT_EQ(read_file(exe), "old build");
    EXPECT_EQ(read_file(dir / "tavro.old"), "earlier backup");
}

TEST_F(UpgradeReplaceFiles, TargetThatCannotBeMovedAsideIsUntouched) {
    // A non-empty directory at the backup name makes moving the target aside fail.
    fs::create_directories(dir / "tavro.old" / "x");
    auto r = replace_executable(exe, "new build");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("could not move the running executable aside: "))
        << r.error();
    EXPECT_EQ(read_file(exe), "old build");
    // The staged file is removed when the move aside fails.
    EXPECT_FALSE(fs::exists(staged()));
}

TEST_F(UpgradeReplaceFiles, FailedInstallRollsBack) {
    int calls = 0;
    // Fails only the second rename, with EACCES; the first (moving the target aside) and any later
    // ones, such as the rollback, use the real rename.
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
    EXPECT_EQ(read_file(exe), "old build");
    // After rollback the backup has moved back and the staged file is gone.
    EXPECT_EQ(names(), std::vector<std::string>{"tavro"});
}

TEST_F(UpgradeReplaceFiles, NoFolderNoInstall) {
    // Neither path has a parent directory in which to stage the new file.
    EXPECT_EQ(replace_executable("", "x").error(), "cannot determine install directory");
    EXPECT_EQ(replace_executable("/", "x").error(), "cannot determine install directory");
}

TEST_F(UpgradeReplaceFiles, HelperCopyIsRefreshedOnlyWhenItIsARegularFile) {
    fs::path helper = dir / "docker-credential-tavro";
    // Missing: not created.
    EXPECT_EQ(refresh_cred_helper(exe, "new build"), std::nullopt);
    // symlink_status is used so that even a dangling link at the helper name would count.
    EXPECT_FALSE(fs::exists(fs::symlink_status(helper)));

    // A link is left alone, and so is what it points at.
    fs::create_symlink(exe, helper);
    // A link to the executable is not followed: both the link and the old executable stay as they
    // were.
    EXPECT_EQ(refresh_cred_helper(exe, "new build"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(helper));
    EXPECT_EQ(read_file(exe), "old build");

    fs::remove(helper);
    write_file(helper, "old helper");
    // A regular file is rewritten, its path is returned, and no staged or backup file is left.
    EXPECT_EQ(refresh_cred_helper(exe, "new build"), helper);
    EXPECT_EQ(read_file(helper), "new build");
    EXPECT_EQ(names(), (std::vector<std::string>{"docker-credential-tavro", "tavro"}));
}

TEST(UpgradeCurrentExe, IsTheRunningProgram) {
    auto p = current_exe();
    ASSERT_TRUE(p) << p.error();
    EXPECT_TRUE(p->is_absolute());
    // The running program is this test binary, by absolute path.
    EXPECT_EQ(p->filename(), "unit_tests");
}

TEST(UpgradeReplace, BackupPathChangesTheExtension) {
    EXPECT_EQ(backup_path("/opt/bin/tavro"), "/opt/bin/tavro.old");
    // The extension is replaced, so tool.exe becomes tool.old; a name with no extension gets .old
    // appended.
    EXPECT_EQ(backup_path("/opt/bin/tool.exe"), "/opt/bin/tool.old");
    EXPECT_EQ(backup_path("/opt/bin/docker-credential-tavro"),
              "/opt/bin/docker-credential-tavro.old");
    // Never the target itself: removing "the backup" must not remove the target.
    EXPECT_EQ(backup_path("/opt/bin/tavro.old"), "/opt/bin/tavro.old.old");
}

}  // namespace
}  // namespace tavro::upgrade
