#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "session/credentials.h"
#include "session/resolve.h"

namespace {

namespace fs = std::filesystem;
using tavro::Credentials;

class CredentialsFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tavro-cred-XXXXXX";
        home_ = mkdtemp(tmpl);
        setenv("HOME", home_.c_str(), 1);
        unsetenv("TAVRO_API_TOKEN");
        unsetenv("TAVRO_API");
    }
    void TearDown() override { fs::remove_all(home_); }
    std::string file() const { return home_ + "/.config/tavro/credentials.json"; }
    void put(const std::string& text) {
        fs::create_directories(home_ + "/.config/tavro");
        std::ofstream(file(), std::ios::binary) << text;
    }
    std::string get() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string home_;
};

TEST_F(CredentialsFile, SaveWritesTheExactPrivateRecord) {
    Credentials c{"https://api.example", "acc\"1", "s.t.x", "r\n"};
    ASSERT_TRUE(c.save().ok());
    EXPECT_EQ(get(),
              "{\n  \"api_base\": \"https://api.example\",\n  \"account\": \"acc\\\"1\",\n"
              "  \"session_token\": \"s.t.x\",\n  \"refresh_token\": \"r\\n\"\n}");
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((home_ + "/.config/tavro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Credentials::load(), c);
    // Nothing but the record is left in the folder.
    int entries = 0;
    for (auto& e : fs::directory_iterator(home_ + "/.config/tavro")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(CredentialsFile, LoadAcceptsOnlyWellFormedRecords) {
    put(R"({"api_base":"a","account":"b","session_token":"c","refresh_token":"d","x":[1]})");
    EXPECT_EQ(Credentials::load(), (Credentials{"a", "b", "c", "d"}));
    put(R"(["a","b","c","d"])");
    EXPECT_EQ(Credentials::load(), (Credentials{"a", "b", "c", "d"}));
    const char* bad[] = {
        R"({"api_base":"a","account":"b","session_token":"c"})",
        R"({"api_base":"a","account":"b","session_token":"c","refresh_token":5})",
        R"({"api_base":"a","account":"b","session_token":"c","refresh_token":"d","account":"e"})",
        R"({"api_base":"a","account":"b","session_token":"c","refresh_token":"d"} x)",
        R"(["a","b","c"])",
        "not json",
    };
    for (const char* text : bad) {
        put(text);
        EXPECT_EQ(Credentials::load(), std::nullopt) << text;
    }
    put(R"({"api_base":"a","account":"b","session_token":"c","refresh_token":"d","o":{"account":1,"account":2}})");
    EXPECT_TRUE(Credentials::load().has_value());
    fs::remove(file());
    fs::create_directories(file());  // a folder where the file belongs
    EXPECT_EQ(Credentials::load(), std::nullopt);
}

TEST_F(CredentialsFile, HomeNotSet) {
    unsetenv("HOME");
    EXPECT_EQ(Credentials::path().error(), "HOME not set");
    EXPECT_EQ(Credentials::clear().error(), "HOME not set");
    EXPECT_EQ((Credentials{}).save().error(), "HOME not set");
    EXPECT_EQ(Credentials::load(), std::nullopt);
    EXPECT_EQ(tavro::context_path(), std::nullopt);
    setenv("HOME", "\xff", 1);
    EXPECT_EQ(Credentials::path().error(), "HOME not set");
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
    setenv("TAVRO_API_TOKEN", " \tkey-1 \n", 1);
    EXPECT_EQ(Credentials::resolve(std::nullopt), (Credentials{TAVRO_DEFAULT_API_BASE, "", "key-1", ""}));
    setenv("TAVRO_API", "https://env///", 1);
    EXPECT_EQ(Credentials::resolve(std::nullopt)->api_base, "https://env");
    EXPECT_EQ(Credentials::resolve("https://flag/")->api_base, "https://flag");
    EXPECT_EQ(Credentials::resolve("")->api_base, "");
    auto key = *Credentials::resolve(std::nullopt);
    EXPECT_TRUE(key.is_static());
    EXPECT_EQ(key.fresh_session().value(), "key-1");
    setenv("TAVRO_API_TOKEN", "  ", 1);
    EXPECT_EQ(Credentials::resolve(std::nullopt)->api_base, "https://saved");
}

TEST(CredentialsModes, IsStatic) {
    EXPECT_TRUE((Credentials{"", "", "k", ""}).is_static());
    EXPECT_FALSE((Credentials{"", "", "", ""}).is_static());
    EXPECT_FALSE((Credentials{"", "", "k", "r"}).is_static());
}

}  // namespace
