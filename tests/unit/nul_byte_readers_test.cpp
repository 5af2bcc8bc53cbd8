// The readers of JSON files and tokens see every byte: a document followed by a NUL
// byte and more text is invalid, with each reader's own outcome for invalid JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "commands/configure_docker.h"
#include "session/credentials.h"
#include "session/resolve.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Base64url without padding. Bytes go into acc 8 bits at a time and leave 6 bits at a time;
// leftover bits are shifted up to fill one last character. Example: "a" is 01100001, so the top
// six bits 011000 (24) give 'Y', and the last 01 shifted left by 4 gives 010000 (16), 'Q', for
// "YQ".
std::string b64url(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char c : in) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += abc[(acc >> bits) & 63];
        }
    }
    if (bits > 0) out += abc[(acc << (6 - bits)) & 63];
    return out;
}

// Each test gets a fresh HOME under /tmp with an empty .config/tavro, and TAVRO_API_TOKEN is
// removed from the environment. The readers then see only the files written through put.
class NulByte : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tavro-nul-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, creates the directory and returns its path.
        home_ = ::mkdtemp(tmpl);
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("TAVRO_API_TOKEN");
        fs::create_directories(home_ + "/.config/tavro");
    }
    void TearDown() override { fs::remove_all(home_); }
    // Binary mode, and a std::string that keeps its length, so NUL bytes inside text reach the
    // file unchanged.
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(home_ + "/.config/tavro/" + name, std::ios::binary) << text;
    }
    std::string home_;
};

// Each reader is first given its valid document, which must be accepted. It is then given the same
// document followed by four tails that start with or contain a NUL, and every one must be refused.
TEST_F(NulByte, EveryReaderRejectsTextAfterANul) {
    struct Reader {
        const char* name;
        std::string valid;  // accepted as it stands
        std::function<bool(const std::string&)> accepts;
    };
    const Reader readers[] = {
        {"credentials file",
         R"({"api_base":"https://a","account":"b","session_token":"c","refresh_token":"d"})",
         [this](const std::string& text) {
             put("credentials.json", text);
             // The credentials file counts as accepted only if both load and resolve succeed.
             return Credentials::load().has_value() &&
                    Credentials::resolve(std::nullopt).has_value();
         }},
        {"credentials record", R"(["https://a","b","c","d"])",
         [this](const std::string& text) {
             put("credentials.json", text);
             return Credentials::load().has_value();
         }},
        {"saved context", R"({"project":"shop"})",
         [this](const std::string& text) {
             put("context.json", text);
             return saved_project().has_value();
         }},
        // A payload whose expiry cannot be read means a refresh.
        {"JWT payload", R"({"exp":4102444800})",
         [](const std::string& text) { return jwt_exp("h." + b64url(text) + ".sig").has_value(); }},
        // Not one JSON object: the file is left as it is.
        {"Docker config", R"({"auths":{"x.io":{"auth":"dTpw"}}})",
         [](const std::string& text) { return with_cred_helper(text, "reg.example").ok(); }},
    };
    for (const Reader& r : readers) {
        EXPECT_TRUE(r.accepts(r.valid)) << r.name;
        // The s suffix builds each std::string with its full length; a plain literal would end at
        // the first \0 and add nothing.
        for (const std::string& tail : {"\0junk"s, "\0"s, "\0{\"more\":\"stuff\"}"s, " \n\0 "s}) {
            EXPECT_FALSE(r.accepts(r.valid + tail)) << r.name << " + " << tail.size() << " bytes";
        }
    }
}

}  // namespace
}  // namespace tavro
