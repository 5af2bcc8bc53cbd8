/*
 * Tests for configuring Docker credentials. with_cred_helper merges a credHelpers entry for one
 * registry into the text of a Docker config, and refuses any input it could not write back
 * faithfully. install_cred_shim places a copy of the executable named docker-credential-tavro in a
 * folder, leaves symbolic links alone, and accepts a link only if it leads to the same bytes. The
 * platform helpers link_destination and replace_file are checked too. The ShimDir fixture gives
 * each test a temporary folder holding only a fake executable, so a count of two entries after an
 * install means no temporary file was left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "commands/account/configure_docker.h"
#include "harness/files.h"
#include "platform/files.h"

namespace tavro::commands {
namespace {

namespace fs = std::filesystem;
using platform::link_destination;
using platform::replace_file;

// The registry's entry is always set to "tavro", and every other key is kept. A credHelpers value
// that is null or text is replaced by an object.
TEST(CredHelperConfig, ChangesOnlyTheRegistryEntry) {
    struct Case {
        const char* name;
        std::string text;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"new file", "", R"({"credHelpers":{"reg.example":"tavro"}})"},
        {"blank file", " \n\t", R"({"credHelpers":{"reg.example":"tavro"}})"},
        {"keeps logins and other helpers",
         R"({"auths":{"x.io":{"auth":"dTpw"}},"credHelpers":{"gcr.io":"gcloud"},"credsStore":"pass"})",
         R"({"auths":{"x.io":{"auth":"dTpw"}},"credHelpers":{"gcr.io":"gcloud","reg.example":"tavro"},"credsStore":"pass"})"},
        {"replaces another helper", R"({"credHelpers":{"reg.example":"other"}})",
         R"({"credHelpers":{"reg.example":"tavro"}})"},
        {"null helpers", R"({"credHelpers":null,"a":1})",
         R"({"a":1,"credHelpers":{"reg.example":"tavro"}})"},
        {"text helpers", R"({"credHelpers":"x"})", R"({"credHelpers":{"reg.example":"tavro"}})"},
    };
    for (const auto& c : cases) {
        auto got = with_cred_helper(c.text, "reg.example");
        ASSERT_TRUE(got.ok()) << c.name;
        EXPECT_EQ(dump_compact(*got), c.want) << c.name;
    }
}

// Arrays, strings, null, cut-off objects and non-JSON are all refused. The error must not contain
// any of the input text, because a Docker config can carry stored logins.
TEST(CredHelperConfig, RefusesWhatIsNotAnObjectWithoutQuotingIt) {
    for (const char* text :
         {"[1,2]", "\"x\"", "null", "{\"auths\": {\"x\": \"sekrit\"", "not json sekrit"}) {
        auto got = with_cred_helper(text, "reg.example");
        ASSERT_FALSE(got.ok()) << text;
        EXPECT_EQ(got.error().find("sekrit"), std::string::npos) << got.error();
    }
}

// A valid file whose document would take more memory than the reader holds is not called
// invalid.
TEST(CredHelperConfig, SaysWhenAValidFileIsTooLargeToHold) {
    // About 3.5 million empty objects make roughly 10.5 MB of valid JSON, and the error names its
    // size rather than calling it invalid.
    std::string text = R"({"auths":{},"x":[)";
    for (int i = 0; i < 3500000; ++i) text += "{},";
    text += "{}]}";
    auto got = with_cred_helper(text, "reg.example");
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "it is too large to hold in memory");
}

TEST(CredHelperConfig, RefusesANumberItCouldNotWriteBack) {
    // Column 17 is where the number starts, just after `{"auths":{},"x":`. The number has too many
    // digits to come back unchanged.
    auto big = with_cred_helper(R"({"auths":{},"x":12345678901234567890123})", "reg.example");
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error(), "the number at line 1, column 17 would not be written back exactly");
    // An integer minus zero would not be written back as written, so it is refused too.
    EXPECT_FALSE(with_cred_helper("{\n  \"a\": -0\n}", "reg.example").ok());
    // Numbers that come back as written are no reason to refuse.
    auto kept = with_cred_helper(R"({"n":[18446744073709551615,-1,0.25,-0.0]})", "reg.example");
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ(dump_compact(*kept),
              R"({"credHelpers":{"reg.example":"tavro"},"n":[18446744073709551615,-1,0.25,-0.0]})");
}

// A valid file with a number no double holds is not called invalid either.
TEST(CredHelperConfig, SaysWhereANumberIsOutOfRange) {
    // The first two cases point at where the number starts on its line. The third shows that a
    // syntax error later in the document wins over a range error, and is reported as invalid JSON.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"auths\": {},\n \"x\": 1E400}", "the number at line 2, column 7 is out of range"},
        {R"({"x": -1e999})", "the number at line 1, column 7 is out of range"},
        {R"({"x": 1e400, "y": })", "it is not valid JSON"},
    };
    for (const auto& [text, message] : cases) {
        auto got = with_cred_helper(text, "reg.example");
        ASSERT_FALSE(got.ok()) << text;
        EXPECT_EQ(got.error(), message);
    }
}

using test::file_mode;
using test::folder_names;
using test::read_file;
using test::write_file;

// Each test gets a fresh temporary folder holding only the fake executable, named "tavro".
class ShimDir : public ::testing::Test {
  protected:
    void SetUp() override { write_file(exe, "EXE-BYTES"); }
    test::TempDir tmp;
    const fs::path dir{tmp.path};
    const fs::path exe = dir / "tavro";
};

// A fresh install copies the executable's bytes, returns the shim's path, and sets mode 0755.
TEST_F(ShimDir, NewCopyIsExecutable) {
    auto got = install_cred_shim(dir.string(), exe.string());
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, (dir / "docker-credential-tavro").string());
    EXPECT_EQ(read_file(*got), "EXE-BYTES");
    EXPECT_EQ(file_mode(*got), 0755u);
}

// The old shim is replaced through a rename, which changes its inode, and its 0700 mode is kept on
// the new copy.
TEST_F(ShimDir, ReplacesAnOldCopyThroughARenameKeepingItsMode) {
    fs::path shim = dir / "docker-credential-tavro";
    write_file(shim, "OLD");
    ::chmod(shim.c_str(), 0700);
    struct stat before {};
    ::stat(shim.c_str(), &before);
    auto got = install_cred_shim(dir.string(), exe.string());
    ASSERT_TRUE(got.ok()) << got.error();
    struct stat after {};
    ::stat(shim.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file, not written in place
    EXPECT_EQ(read_file(shim), "EXE-BYTES");
    EXPECT_EQ(file_mode(shim), 0700u);
    // No temporary file stays behind.
    EXPECT_EQ(folder_names(dir).size(), 2u);
}

// A link that leads to the program is left as it is and counts as done.
TEST_F(ShimDir, LeavesASymbolicLinkAlone) {
    fs::path shim = dir / "docker-credential-tavro";
    fs::create_symlink("tavro", shim);
    auto got = install_cred_shim(dir.string(), exe.string());
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_TRUE(fs::is_symlink(shim));
    EXPECT_EQ(fs::read_symlink(shim), "tavro");
}

// A link serves when it leads to the program or to a copy of it byte for byte; a file as
// long that differs anywhere (here past the first blocks read) is another program.
TEST_F(ShimDir, ALinkServesOnlyWhenItLeadsToTheSameBytes) {
    // The files are 200000 bytes long and differ only in the last byte, so the comparison must
    // read each file to its end.
    std::string program(200000, 'p');
    program.back() = 'q';
    write_file(exe, program);
    write_file(dir / "copy", program);
    std::string other = program;
    other.back() = 'r';
    write_file(dir / "other", other);
    fs::path shim = dir / "docker-credential-tavro";
    struct Case {
        const char* target;
        bool serves;
    };
    // The link is recreated for every case and is never replaced. A link that does not serve makes
    // the install fail.
    for (const Case& c :
         {Case{"tavro", true}, Case{"copy", true}, Case{"other", false}, Case{"missing", false}}) {
        SCOPED_TRACE(c.target);
        fs::remove(shim);
        fs::create_symlink(c.target, shim);
        auto got = install_cred_shim(dir.string(), exe.string());
        EXPECT_EQ(got.ok(), c.serves) << (got ? *got : got.error());
        EXPECT_EQ(fs::read_symlink(shim), c.target);
    }
}

// The failed rename is reported with a message, and the folder still holds only the executable and
// the blocking folder.
TEST_F(ShimDir, ReportsTheFailureAndLeavesNoTemporaryFile) {
    fs::path shim = dir / "docker-credential-tavro";
    fs::create_directories(shim / "inside");  // a non-empty folder cannot be renamed over
    auto got = install_cred_shim(dir.string(), exe.string());
    ASSERT_FALSE(got.ok());
    EXPECT_FALSE(got.error().empty());
    EXPECT_EQ(folder_names(dir).size(), 2u);
}

TEST_F(ShimDir, LinkDestinationFollowsTheWholeChain) {
    fs::create_directories(dir / "sub/deeper");
    write_file(dir / "sub/real.json", "{}");
    // config -> sub/hop (relative to config's folder) -> deeper/../real.json (relative to
    // sub) -> the file.
    fs::create_symlink("sub/hop", dir / "config");
    fs::create_symlink("deeper/../real.json", dir / "sub/hop");
    // Each relative target is resolved against the folder of the link that holds it. The result is
    // not normalised, so "deeper/.." stays in it.
    EXPECT_EQ(fs::path(*link_destination((dir / "config").string())),
              dir / "sub/deeper/../real.json");
    // Plain files and missing names are their own destination.
    EXPECT_EQ(*link_destination((dir / "sub/real.json").string()),
              (dir / "sub/real.json").string());
    EXPECT_EQ(*link_destination((dir / "none").string()), (dir / "none").string());
    // A dangling link names the file it would create, absolute or relative.
    fs::create_symlink(dir / "sub/new.json", dir / "abs");
    EXPECT_EQ(fs::path(*link_destination((dir / "abs").string())), dir / "sub/new.json");
    fs::create_symlink("abs", dir / "to-abs");
    EXPECT_EQ(fs::path(*link_destination((dir / "to-abs").string())), dir / "sub/new.json");
    // A loop, of one link or of two, fails instead of going round.
    fs::create_symlink("self", dir / "self");
    fs::create_symlink("ping", dir / "pong");
    fs::create_symlink("pong", dir / "ping");
    for (const char* name : {"self", "ping"}) {
        auto loop = link_destination((dir / name).string());
        ASSERT_FALSE(loop.ok()) << name;
        // A loop fails with the system's ELOOP message as its text.
        EXPECT_EQ(loop.error().text, std::strerror(ELOOP));
    }
}

TEST_F(ShimDir, ReplaceFileSetsTheModeWhateverTheUmask) {
    // A umask of 0077 would clear the group and other bits, yet 0644 must still result. The umask
    // is restored before the assertions so that a failure cannot leave it changed.
    mode_t old = ::umask(0077);
    auto done = replace_file((dir / "f").string(), "abc", 0644);
    ::umask(old);
    ASSERT_TRUE(done.ok()) << done.error().text;
    EXPECT_EQ(file_mode(dir / "f"), 0644u);
    EXPECT_EQ(read_file(dir / "f"), "abc");
}

}  // namespace
}  // namespace tavro::commands
