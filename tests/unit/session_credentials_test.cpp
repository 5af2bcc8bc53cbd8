/*
 * Tests the saved credentials record in a temporary home folder. save writes a fixed JSON layout
 * with private modes and leaves nothing else in the folder; load accepts an object with the four
 * keys or an array of four strings and rejects anything else. resolve lets a service key from the
 * environment take the place of the saved record, and HOME must be an absolute path for any file
 * to be used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "harness/env.h"
#include "harness/files.h"
#include "harness/home.h"
#include "session/credentials.h"
#include "session/resolve.h"

namespace {

namespace fs = std::filesystem;
namespace test = tavro::test;
using tavro::session::Credentials;

class CredentialsFile : public ::testing::Test {
  protected:
    std::string file() const { return test::credentials_path(home.path); }
    void put(const std::string& text) const { test::write_file(file(), text); }
    std::string get() const { return test::read_file(file()).value_or(""); }
    test::TempDir home;
    // The fixture's environment is built with the temporary home, so each test reads and writes
    // its own credentials file.
    test::InProcessEnv env{home.path};
};

TEST_F(CredentialsFile, SaveWritesTheExactPrivateRecord) {
    // The quote in the account and the newline in the refresh token check that both are escaped in
    // the written JSON.
    Credentials c{"https://api.example", "acc\"1", "s.t.x", "r\n"};
    ASSERT_TRUE(c.save().ok());
    EXPECT_EQ(get(),
              "{\n  \"api_base\": \"https://api.example\",\n  \"account\": \"acc\\\"1\",\n"
              "  \"session_token\": \"s.t.x\",\n  \"refresh_token\": \"r\\n\"\n}");
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((home.path + "/.config/tavro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Credentials::load(), c);
    // Nothing but the record is left in the folder.
    int entries = 0;
    // Counting regular files catches any temporary file left beside the record.
    for (auto& e : fs::directory_iterator(home.path + "/.config/tavro"))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(CredentialsFile, LoadAcceptsOnlyWellFormedRecords) {
    // An unknown key with any value is ignored; the array form gives the four fields by position.
    put(R"({"api_base":"a","account":"b","session_token":"c","refresh_token":"d","x":[1]})");
    EXPECT_EQ(Credentials::load(), (Credentials{"a", "b", "c", "d"}));
    put(R"(["a","b","c","d"])");
    EXPECT_EQ(Credentials::load(), (Credentials{"a", "b", "c", "d"}));
    // Rejected: a missing key, a non-string value, a repeated key even when spelled with an
    // escape, text after the document, a short array, and text that is not JSON.
    const char* bad[] = {
        R"({"api_base":"a","account":"b","session_token":"c"})",
        R"({"api_base":"a","account":"b","session_token":"c","refresh_token":5})",
        R"({"api_base":"a","account":"b","session_token":"c","refresh_token":"d","account":"e"})",
        R"({"api_base":"a","account":"b","session_token":"c","refresh_token":"d","acc\u006funt":"e"})",
        R"({"api_base":"a","account":"b","session_token":"c","refresh_token":"d"} x)",
        R"(["a","b","c"])",
        "not json",
    };
    for (const char* text : bad) {
        put(text);
        EXPECT_EQ(Credentials::load(), std::nullopt) << text;
    }
    // Repeated keys inside a nested object do not count; only the top-level keys are checked.
    put(R"({"api_base":"a","account":"b","session_token":"c","refresh_token":"d","o":{"account":1,"account":2}})");
    EXPECT_TRUE(Credentials::load().has_value());
    fs::remove(file());
    fs::create_directories(file());  // a folder where the file belongs
    EXPECT_EQ(Credentials::load(), std::nullopt);
}

// Unset, empty, relative or not UTF-8: no home folder, so no file under the current one.
TEST_F(CredentialsFile, HomeNotSet) {
    for (const char* home : {static_cast<const char*>(nullptr), "", "rel", "./", "/tmp/\xff"}) {
        SCOPED_TRACE(home ? home : "unset");
        if (home) {
            setenv("HOME", home, 1);
        } else {
            unsetenv("HOME");
        }
        EXPECT_EQ(Credentials::path().error(), "HOME not set");
        EXPECT_EQ(Credentials::clear().error(), "HOME not set");
        EXPECT_EQ((Credentials{}).save().error(), "HOME not set");
        EXPECT_EQ(Credentials::load(), std::nullopt);
        EXPECT_EQ(tavro::session::context_path(), std::nullopt);
    }
    // The root folder counts as an absolute home, and the path is joined without a doubled slash.
    setenv("HOME", "/", 1);
    EXPECT_EQ(*Credentials::path(), "/.config/tavro/credentials.json");
}

TEST_F(CredentialsFile, ClearTreatsAMissingFileAsDone) {
    EXPECT_TRUE(Credentials::clear().ok());
    put("{}");
    EXPECT_TRUE(Credentials::clear().ok());
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(CredentialsFile, ResolvePrefersAServiceKey) {
    put(R"({"api_base":"https://saved","account":"b","session_token":"c","refresh_token":"d"})");
    EXPECT_EQ(Credentials::resolve("https://flag"), (Credentials{"https://saved", "b", "c", "d"}));
    // The key is trimmed of spaces, tabs and newlines, and the saved record is then ignored:
    // default base, no account, no refresh token.
    setenv("TAVRO_API_TOKEN", " \tkey-1 \n", 1);
    EXPECT_EQ(Credentials::resolve(std::nullopt),
              (Credentials{TAVRO_DEFAULT_API_BASE, "", "key-1", ""}));
    // Trailing slashes are dropped from the environment base, a flag beats it, and an empty flag
    // stays empty.
    setenv("TAVRO_API", "https://env///", 1);
    EXPECT_EQ(Credentials::resolve(std::nullopt)->api_base, "https://env");
    EXPECT_EQ(Credentials::resolve("https://flag/")->api_base, "https://flag");
    EXPECT_EQ(Credentials::resolve("")->api_base, "");
    auto key = *Credentials::resolve(std::nullopt);
    EXPECT_TRUE(key.is_static());
    EXPECT_EQ(key.fresh_session().value(), "key-1");
    // A key of only spaces counts as unset, so the saved record is used again.
    setenv("TAVRO_API_TOKEN", "  ", 1);
    EXPECT_EQ(Credentials::resolve(std::nullopt)->api_base, "https://saved");
}

// Static means a session token with no refresh token; with no token at all it is not static.
TEST(CredentialsModes, IsStatic) {
    EXPECT_TRUE((Credentials{"", "", "k", ""}).is_static());
    EXPECT_FALSE((Credentials{"", "", "", ""}).is_static());
    EXPECT_FALSE((Credentials{"", "", "k", "r"}).is_static());
}

}  // namespace
