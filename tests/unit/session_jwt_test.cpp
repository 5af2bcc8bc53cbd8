/*
 * Tests jwt_exp, which reads the exp claim from the middle, base64url piece of a token, and
 * seconds_left built on it. Only an integer exp that fits in a signed 64-bit number is read;
 * fractions, strings, values out of range, a missing claim, a non-object, trailing text and
 * malformed base64url all give no value.
 */
#include <gtest/gtest.h>

#include <string>

#include "harness/jwt.h"
#include "session/credentials.h"

namespace {

using tavro::session::jwt_exp;
using tavro::test::b64url;

std::string jwt(const std::string& payload) {
    return "h." + b64url(payload) + ".sig";
}

TEST(JwtExp, ReadsIntegerExpClaims) {
    EXPECT_EQ(jwt_exp(jwt(R"({"exp":1700000000})")), 1700000000);
    EXPECT_EQ(jwt_exp(jwt(R"(  {"sub":"x","exp":-5}  )")), -5);
    // The largest signed 64-bit value is read; one more, in the cases below, is rejected.
    EXPECT_EQ(jwt_exp(jwt(R"({"exp":9223372036854775807})")), INT64_MAX);
    EXPECT_EQ(jwt_exp("h." + b64url(R"({"exp":7})")), 7);  // no signature piece
}

TEST(JwtExp, RejectsEverythingElse) {
    const std::string cases[] = {
        "no-dots",
        jwt(R"({"exp":1.7e9})"),
        jwt(R"({"exp":1700000000.0})"),
        jwt(R"({"exp":"1700000000"})"),
        jwt(R"({"exp":9223372036854775808})"),
        jwt(R"({"iat":1})"),
        jwt(R"([1])"),
        jwt(R"({"exp":1} x)"),
        "h." + b64url(R"({"exp":1})") + "=.s",  // padding
        "h.e+yJ.s",                             // outside the alphabet
        "h.eyJhI.s",                            // one character over
        "h.eB.s",                               // non-zero unused bits
        "h..s",
    };
    for (const auto& c : cases) EXPECT_EQ(jwt_exp(c), std::nullopt) << c;
}

TEST(JwtExp, SecondsLeftSaturates) {
    // seconds_left stops at INT64_MIN instead of overflowing when the current time is taken from
    // the smallest exp.
    EXPECT_EQ(tavro::session::seconds_left(jwt(R"({"exp":-9223372036854775808})")), INT64_MIN);
    EXPECT_GT(*tavro::session::seconds_left(jwt(R"({"exp":9223372036854775807})")), 0);
    EXPECT_EQ(tavro::session::seconds_left("x"), std::nullopt);
}

}  // namespace
