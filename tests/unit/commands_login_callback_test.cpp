/*
 * Tests the pieces of the browser login callback. These cover parsing the request that reaches the
 * loopback listener, form-style URL decoding, the reply pages, the choice of account label, and
 * binding a listener with a random nonce path. Only the request line's target on the listener's
 * exact path yields a token or error. Every other request yields neither.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/account/account.h"
#include "commands/account/callback.h"

namespace {

using tavro::Json;

// Tokens count only from the request line's target on the login's own path.
TEST(CallbackRequest, TakesTheQueryOfTheLoginPathOnly) {
    const std::string path = "/callback/00ff";
    struct Case {
        std::string request;
        std::optional<std::string> token, error;
    };
    // Blanks after the method, including U+3000, are accepted. An invalid byte in a value becomes
    // U+FFFD.
    const Case cases[] = {
        {"GET /callback/00ff?token=a%20b&refresh=r&account=c HTTP/1.1\r\nHost: x\r\n\r\n",
         "a b",
         {}},
        {"GET /callback/00ff?error=denied HTTP/1.1\r\n", {}, "denied"},
        {"GET /callback/00ff?token=1&token=2 HTTP/1.1", "2", {}},  // the last value counts
        {"GET /callback/00fe?token=t HTTP/1.1", {}, {}},           // another nonce
        {"GET /callback/00ff/x?token=t HTTP/1.1", {}, {}},         // a longer path
        {"GET /callback/00ff HTTP/1.1", {}, {}},                   // no query
        {"GET\t\xe3\x80\x80/callback/00ff?token=t\xff HTTP/1.1", "t\xef\xbf\xbd", {}},
        {"POST /x HTTP/1.1\r\n\r\nGET /callback/00ff?token=t", {}, {}},  // only the first line
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        const auto q = tavro::commands::read_callback_request(c.request, path);
        EXPECT_EQ(q.token, c.token) << c.request;
        EXPECT_EQ(q.error, c.error) << c.request;
    }
}

TEST(Urldecode, DecodesLikeAFormValue) {
    // "+" becomes a space. A malformed or short escape is kept as written. Decoded bytes that are
    // not valid UTF-8 become U+FFFD. Decoding runs once, so "%2B" yields a literal "+".
    EXPECT_EQ(tavro::commands::urldecode("a+b%20c"), "a b c");
    EXPECT_EQ(tavro::commands::urldecode("%zz"), "%zz");
    EXPECT_EQ(tavro::commands::urldecode("x%4"), "x%4");
    EXPECT_EQ(tavro::commands::urldecode("%"), "%");
    EXPECT_EQ(tavro::commands::urldecode("%e2%82%ac"), "€");
    EXPECT_EQ(tavro::commands::urldecode("%ff"), "\xEF\xBF\xBD");
    EXPECT_EQ(tavro::commands::urldecode("%\xc3\xa9%41"),
              "%\xc3\xa9"
              "A");
    EXPECT_EQ(tavro::commands::urldecode("%2B+"), "+ ");
}

TEST(CallbackReply, PagesHaveTheDocumentedLengths) {
    auto body_length = [](std::string_view msg) {
        std::string reply = tavro::commands::callback_reply(msg);
        auto split = reply.find("\r\n\r\n");
        // The body is what follows the blank line that ends the headers, so the header end and its
        // four bytes are subtracted.
        return reply.size() - split - 4;
    };
    // Every page is 174 bytes plus its message: the 51-byte failure message gives 225, and "x"
    // gives 175.
    EXPECT_EQ(body_length("Login failed. You can close this tab and try again."), 225u);
    EXPECT_EQ(body_length(
                  "You're signed in to tavro. You can close this tab and return to the terminal."),
              251u);
    EXPECT_EQ(body_length("Unexpected callback. You can close this tab."), 218u);
    std::string reply = tavro::commands::callback_reply("x");
    EXPECT_EQ(
        reply.rfind(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 175\r\n"
            "Connection: close\r\n\r\n<!doctype html>",
            0),
        0u);
    EXPECT_EQ(reply.substr(reply.size() - 15), "<p>x</p></body>");
}

// Blank or non-string values are skipped, and the chosen value is trimmed. Here a blank display
// name falls through to "  bob  ", which is returned as "bob". A non-object, or one with no usable
// key, falls back to the second argument.
TEST(AccountLabel, FirstNonBlankDisplayKey) {
    EXPECT_EQ(tavro::commands::account_label(
                  Json::parse(R"({"displayName":"  ","username":"  bob  ","email":"e"})"), "acc"),
              "bob");
    EXPECT_EQ(tavro::commands::account_label(
                  Json::parse(R"({"displayName":5,"display_name":"Ann"})"), "acc"),
              "Ann");
    EXPECT_EQ(tavro::commands::account_label(Json::parse(R"({"email":"a@b"})"), "acc"), "a@b");
    EXPECT_EQ(tavro::commands::account_label(Json::parse(R"({"id":"x"})"), "acc"), "acc");
    EXPECT_EQ(tavro::commands::account_label(Json::parse(R"(["bob"])"), "acc"), "acc");
}

// Each bind gets a port and a nonce path of 32 lowercase hex characters after "/callback/". Two
// binds have different nonces, and the return address is plain http on 127.0.0.1.
TEST(Loopback, ListenerHasANoncePath) {
    auto a = tavro::commands::LoopbackListener::bind();
    auto b = tavro::commands::LoopbackListener::bind();
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_GT(a->port(), 0);
    EXPECT_EQ(a->path().size(), std::string("/callback/").size() + 32);
    EXPECT_EQ(a->path().find_first_not_of("0123456789abcdef", 10), std::string::npos);
    EXPECT_NE(a->path(), b->path());
    EXPECT_EQ(a->return_address(), "http://127.0.0.1:" + std::to_string(a->port()) + a->path());
}

}  // namespace
