/*
 * Checks helpers of the browser login flow: decoding URL-encoded form values, the fixed HTML reply
 * sent to the browser's callback request, picking a label for an account from its profile JSON,
 * and the loopback listener that waits for the callback on a random path.
 */
#include <gtest/gtest.h>

#include "commands/account/account.h"
#include "commands/account/callback.h"

namespace {

using tavro::Json;

TEST(Urldecode, DecodesLikeAFormValue) {
    EXPECT_EQ(tavro::urldecode("a+b%20c"), "a b c");
    // Malformed escapes, whether bad hex digits, too few digits or a lone %, are copied as written
    // instead of failing.
    EXPECT_EQ(tavro::urldecode("%zz"), "%zz");
    EXPECT_EQ(tavro::urldecode("x%4"), "x%4");
    EXPECT_EQ(tavro::urldecode("%"), "%");
    EXPECT_EQ(tavro::urldecode("%e2%82%ac"), "€");
    // A decoded byte that is not valid UTF-8 becomes the replacement character U+FFFD, encoded in
    // UTF-8.
    EXPECT_EQ(tavro::urldecode("%ff"), "\xEF\xBF\xBD");
    // After a % that is not followed by two hex digits, decoding carries on, so the later %41
    // still becomes A.
    EXPECT_EQ(tavro::urldecode("%\xc3\xa9%41"),
              "%\xc3\xa9"
              "A");
    // %2B decodes to a literal plus, while a bare + becomes a space.
    EXPECT_EQ(tavro::urldecode("%2B+"), "+ ");
}

TEST(CallbackReply, PagesHaveTheDocumentedLengths) {
    auto body_length = [](std::string_view msg) {
        std::string reply = tavro::callback_reply(msg);
        auto split = reply.find("\r\n\r\n");
        // The body is whatever follows the blank line that ends the headers; the 4 skips that CRLF
        // CRLF.
        return reply.size() - split - 4;
    };
    EXPECT_EQ(body_length("Login failed. You can close this tab and try again."), 225u);
    EXPECT_EQ(body_length(
                  "You're signed in to tavro. You can close this tab and return to the terminal."),
              251u);
    EXPECT_EQ(body_length("Unexpected callback. You can close this tab."), 218u);
    // A one-character message gives a 175-byte body, so the declared Content-Length has to match
    // it.
    std::string reply = tavro::callback_reply("x");
    EXPECT_EQ(
        reply.rfind(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 175\r\n"
            "Connection: close\r\n\r\n<!doctype html>",
            0),
        0u);
    EXPECT_EQ(reply.substr(reply.size() - 15), "<p>x</p></body>");
}

TEST(AccountLabel, FirstNonBlankDisplayKey) {
    // Blank values are skipped, and the value that is chosen is trimmed.
    EXPECT_EQ(tavro::account_label(
                  Json::parse(R"({"displayName":"  ","username":"  bob  ","email":"e"})"), "acc"),
              "bob");
    // A non-string value is skipped just like a blank one.
    EXPECT_EQ(tavro::account_label(Json::parse(R"({"displayName":5,"display_name":"Ann"})"), "acc"),
              "Ann");
    EXPECT_EQ(tavro::account_label(Json::parse(R"({"email":"a@b"})"), "acc"), "a@b");
    EXPECT_EQ(tavro::account_label(Json::parse(R"({"id":"x"})"), "acc"), "acc");
    // Anything other than an object falls back to the given default.
    EXPECT_EQ(tavro::account_label(Json::parse(R"(["bob"])"), "acc"), "acc");
}

TEST(Loopback, ListenerHasANoncePath) {
    auto a = tavro::LoopbackListener::bind();
    auto b = tavro::LoopbackListener::bind();
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_GT(a->port(), 0);
    // The path is /callback/ followed by 32 lower-case hex characters; the search below starts at
    // index 10, just past /callback/.
    EXPECT_EQ(a->path().size(), std::string("/callback/").size() + 32);
    EXPECT_EQ(a->path().find_first_not_of("0123456789abcdef", 10), std::string::npos);
    EXPECT_NE(a->path(), b->path());
    EXPECT_EQ(a->return_address(), "http://127.0.0.1:" + std::to_string(a->port()) + a->path());
}

}  // namespace
