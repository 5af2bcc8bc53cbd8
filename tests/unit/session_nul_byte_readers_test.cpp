// The readers of JSON files and tokens see every byte: a document followed by a NUL
// byte and more text is invalid, with each reader's own outcome for invalid JSON.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "commands/account/configure_docker.h"
#include "harness/env.h"
#include "harness/files.h"
#include "harness/jwt.h"
#include "session/credentials.h"
#include "session/resolve.h"

namespace tavro {
namespace {

using namespace std::string_literals;
using commands::with_cred_helper;
using session::Credentials;
using session::jwt_exp;
using session::saved_project;

class NulByte : public ::testing::Test {
  protected:
    void put(const std::string& name, const std::string& text) const {
        test::write_file(home / (".config/tavro/" + name), text);
    }
    test::TempDir home;
    test::InProcessEnv env{home.path};
};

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
         [](const std::string& text) {
             return jwt_exp("h." + test::b64url(text) + ".sig").has_value();
         }},
        // Not one JSON object: the file is left as it is.
        {"Docker config", R"({"auths":{"x.io":{"auth":"dTpw"}}})",
         [](const std::string& text) { return with_cred_helper(text, "reg.example").ok(); }},
    };
    for (const Reader& r : readers) {
        EXPECT_TRUE(r.accepts(r.valid)) << r.name;
        for (const std::string& tail : {"\0junk"s, "\0"s, "\0{\"more\":\"stuff\"}"s, " \n\0 "s}) {
            EXPECT_FALSE(r.accepts(r.valid + tail)) << r.name << " + " << tail.size() << " bytes";
        }
    }
}

}  // namespace
}  // namespace tavro
