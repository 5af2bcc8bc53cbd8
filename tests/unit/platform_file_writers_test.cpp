// Writing files: the atomic replacement, the in-place writer, the exclusive creation
// under them, the descriptor owner, and the helper copy beside the executable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/files.h"
#include "platform/fd.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "upgrade/replace.h"

namespace tavro::platform {
namespace {

namespace fs = std::filesystem;

class FileWriters : public ::testing::Test {
  protected:
    static ino_t inode_of(const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_ino;
    }
    std::vector<std::string> names() const { return test::folder_names(dir); }

    test::TempDir tmp;
    const fs::path dir{tmp.path};
};

TEST_F(FileWriters, ReplaceFileWritesAWholeNewFileAndLeavesNoTemporary) {
    struct Case {
        const char* name;
        // Prepares what stands at the target before the write.
        void (*before)(const fs::path& target, const fs::path& dir);
        mode_t mode;
    };
    const Case cases[] = {
        {"new file", [](const fs::path&, const fs::path&) {}, 0640},
        {"replaces a file, its mode not kept",
         [](const fs::path& t, const fs::path&) {
             test::write_file(t, std::string(5000, 'x'), 0666);
         },
         0600},
        {"replaces a link, whose target stays as it was",
         [](const fs::path& t, const fs::path& d) {
             test::write_file(d / "other", "linked");
             fs::create_symlink("other", t);
         },
         0755},
        {"replaces a dangling link without creating its target",
         [](const fs::path& t, const fs::path& d) { fs::create_symlink(d / "nowhere", t); }, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        const fs::path target = dir / "config.json";
        c.before(target, dir);
        std::vector<std::string> want = names();
        if (std::find(want.begin(), want.end(), "config.json") == want.end()) {
            want.push_back("config.json");
            std::sort(want.begin(), want.end());
        }

        const mode_t old_umask = ::umask(0077);
        auto done = replace_file(target.string(), "new content", c.mode);
        ::umask(old_umask);
        ASSERT_TRUE(done.ok()) << done.error().text;
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(test::read_file(target), "new content");
        EXPECT_EQ(test::file_mode(target), c.mode);
        EXPECT_EQ(names(), want);
        if (fs::exists(dir / "other")) {
            EXPECT_EQ(test::read_file(dir / "other"), "linked");
        }
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
}

TEST_F(FileWriters, ReplaceFileFailsWithoutLeavingAnything) {
    // A non-empty folder where the file should be: the rename fails, also for root.
    fs::create_directories(dir / "config.json" / "inside");
    auto busy = replace_file((dir / "config.json").string(), "x", 0600);
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error().text, std::strerror(EISDIR));
    EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
    EXPECT_TRUE(fs::is_directory(dir / "config.json" / "inside"));

    // A folder that does not exist: the temporary file cannot be made.
    auto missing = replace_file((dir / "no" / "config.json").string(), "x", 0600);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text, std::strerror(ENOENT));
    EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
}

TEST_F(FileWriters, ReplaceFilePassesOverNamesLeftBehind) {
    // Temporary names of this process id that an earlier process left behind (a file,
    // and a link that must not be followed) are neither reused nor removed.
    const fs::path target = dir / "credentials.json";
    const std::string pid = std::to_string(::getpid());
    for (int n = 0; n < 4; ++n) {
        const fs::path stale = dir / ("credentials." + pid + "." + std::to_string(n) + ".tmp");
        if (n % 2 == 0) {
            test::write_file(stale, "stale");
        } else {
            fs::create_symlink(dir / "victim", stale);
        }
    }
    const auto before = names();
    auto done = replace_file(target.string(), "fresh", 0600);
    ASSERT_TRUE(done.ok()) << done.error().text;
    EXPECT_EQ(test::read_file(target), "fresh");
    EXPECT_FALSE(fs::exists(dir / "victim"));
    auto after = before;
    after.push_back("credentials.json");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(names(), after);
}

TEST_F(FileWriters, WriteNewFileNeverTouchesWhatIsThere) {
    test::write_file(dir / "file", "keep me");
    fs::create_symlink(dir / "target", dir / "link");
    for (const char* name : {"file", "link"}) {
        SCOPED_TRACE(name);
        auto r = write_new_file((dir / name).string(), "x", 0600);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text, std::strerror(EEXIST));
    }
    EXPECT_EQ(test::read_file(dir / "file"), "keep me");
    EXPECT_FALSE(fs::exists(dir / "target"));

    auto made = write_new_file((dir / "new").string(), "content", 0750);
    ASSERT_TRUE(made.ok()) << made.error().text;
    EXPECT_EQ(test::read_file(dir / "new"), "content");
    EXPECT_EQ(test::file_mode(dir / "new"), 0750u);
}

TEST_F(FileWriters, InPlaceWriterKeepsTheFileAndItsLinks) {
    // A link stays a link: the file it names is written, under the same inode.
    test::write_file(dir / "real", std::string(100, 'o'), 0640);
    fs::create_symlink("real", dir / "SKILL.md");
    const ino_t inode = inode_of(dir / "real");
    auto done = write_file_in_place((dir / "SKILL.md").string(), "short", 0644);
    ASSERT_TRUE(done.ok()) << done.error().text;
    EXPECT_TRUE(fs::is_symlink(dir / "SKILL.md"));
    EXPECT_EQ(test::read_file(dir / "real"), "short");
    EXPECT_EQ(inode_of(dir / "real"), inode);
    EXPECT_EQ(test::file_mode(dir / "real"), 0640u);

    // A new file gets the mode asked for, less the umask.
    const mode_t old_umask = ::umask(0027);
    auto fresh = write_file_in_place((dir / "fresh").string(), "", 0666);
    ::umask(old_umask);
    ASSERT_TRUE(fresh.ok()) << fresh.error().text;
    EXPECT_EQ(test::file_mode(dir / "fresh"), 0640u);
    EXPECT_EQ(test::read_file(dir / "fresh"), "");

    fs::create_directory(dir / "folder");
    auto onto_folder = write_file_in_place((dir / "folder").string(), "x", 0644);
    ASSERT_FALSE(onto_folder.ok());
    EXPECT_EQ(onto_folder.error().text, std::strerror(EISDIR));
}

TEST_F(FileWriters, ParentFoldersAreMadeWithTheModeGiven) {
    const fs::path file = dir / "a" / "b" / "credentials.json";
    ASSERT_TRUE(make_parent_dirs(file.string(), 0700).ok());
    EXPECT_EQ(test::file_mode(dir / "a"), 0700u);
    EXPECT_EQ(test::file_mode(dir / "a" / "b"), 0700u);
    // Whatever the umask: one that would open them to others, one that would lock out
    // their owner.
    for (mode_t mask : {mode_t{0}, mode_t{0277}}) {
        const fs::path under = dir / ("umask" + std::to_string(mask)) / "c" / "f";
        const mode_t old_umask = ::umask(mask);
        auto made = make_parent_dirs(under.string(), 0700);
        ::umask(old_umask);
        ASSERT_TRUE(made.ok()) << made.error().text;
        EXPECT_EQ(test::file_mode(under.parent_path().parent_path()), 0700u) << mask;
        EXPECT_EQ(test::file_mode(under.parent_path()), 0700u) << mask;
    }
    EXPECT_FALSE(fs::exists(file));
    // Existing folders are fine; a file in the way is not.
    EXPECT_TRUE(make_parent_dirs(file.string(), 0700).ok());
    test::write_file(dir / "plain", "");
    auto blocked = make_parent_dirs((dir / "plain" / "x" / "f").string(), 0700);
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().text, std::strerror(ENOTDIR));
}

TEST_F(FileWriters, ExistingModeAndPermissionsOfARegularFile) {
    test::write_file(dir / "plain", "", 0640);
    fs::create_symlink("plain", dir / "link");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(existing_mode((dir / "plain").string()), std::optional<mode_t>(0640));
    EXPECT_EQ(existing_mode((dir / "link").string()), std::optional<mode_t>(0640));
    EXPECT_EQ(existing_permissions((dir / "link").string()), std::optional<mode_t>(0640));
    // The set-id and sticky bits pass on to a file that replaces it, except to an
    // executable.
    for (mode_t mode : {mode_t{04755}, mode_t{02640}, mode_t{01600}, mode_t{06711}}) {
        const std::string path = (dir / ("special" + std::to_string(mode))).string();
        test::write_file(path, "", mode);
        EXPECT_EQ(existing_mode(path), std::optional<mode_t>(mode)) << mode;
        EXPECT_EQ(existing_permissions(path), std::optional<mode_t>(mode & 0777)) << mode;
    }
    for (const char* none : {"folder", "missing"}) {
        EXPECT_EQ(existing_mode((dir / none).string()), std::nullopt);
        EXPECT_EQ(existing_permissions((dir / none).string()), std::nullopt);
    }
}

TEST(FdOwner, ClosesOnceWhereverItEnds) {
    auto is_open = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        Fd a(raw);
        Fd b(std::move(a));
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(b.get(), raw);
        Fd c;
        c = std::move(b);
        EXPECT_TRUE(is_open(raw));
    }
    EXPECT_FALSE(is_open(raw));

    raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int kept = Fd(raw).release();
    EXPECT_EQ(kept, raw);
    EXPECT_TRUE(is_open(raw));

    // An explicit close reports, and leaves nothing for the destructor.
    Fd owner(raw);
    EXPECT_EQ(owner.close(), 0);
    EXPECT_FALSE(owner.valid());
    EXPECT_FALSE(is_open(raw));
    EXPECT_EQ(owner.close(), 0);
    EXPECT_EQ(Fd(1 << 20).close(), EBADF);

    // Closing on the way out keeps the errno of the failure that led there.
    errno = ENOSPC;
    {
        Fd stale(1 << 20);  // its close fails with EBADF
    }
    EXPECT_EQ(errno, ENOSPC);
}

// The one writer of the helper copy, for `configure-docker` and for `upgrade`.
TEST_F(FileWriters, HelperCopyIsReplacedByOneRenameKeepingItsPermissionBits) {
    const fs::path helper = dir / "docker-credential-tavro";
    EXPECT_EQ(upgrade::helper_copy_path(dir), helper);

    auto made = upgrade::write_helper_copy(dir, "build 1");
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(*made, helper);
    EXPECT_EQ(test::file_mode(helper), 0755u);

    ::chmod(helper.c_str(), 04750);
    const ino_t inode = inode_of(helper);
    test::write_file(dir / "docker-credential-tavro.old", "someone's file");
    auto again = upgrade::write_helper_copy(dir, "build 2");
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(test::read_file(helper), "build 2");
    EXPECT_NE(inode_of(helper), inode);
    EXPECT_EQ(test::file_mode(helper), 0750u);
    // No backup is made or removed: the copy is whole at every moment.
    EXPECT_EQ(test::read_file(dir / "docker-credential-tavro.old"), "someone's file");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"docker-credential-tavro", "docker-credential-tavro.old"}));

    // The upgrade's refresh goes through the same writer.
    fs::remove(dir / "docker-credential-tavro.old");
    EXPECT_EQ(upgrade::refresh_cred_helper(dir / "tavro", "build 3"), helper);
    EXPECT_EQ(test::read_file(helper), "build 3");
    EXPECT_EQ(test::file_mode(helper), 0750u);
    EXPECT_EQ(names(), std::vector<std::string>{"docker-credential-tavro"});
}

}  // namespace
}  // namespace tavro::platform
