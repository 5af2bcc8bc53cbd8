/*
 * Checks two rules of the session API client against a fake server. The base URL loses its
 * trailing slashes before the path is joined, and an empty base leaves the path alone. A reply
 * body over its bound fails: send turns it into a Network error, while exchange still returns the
 * reply and puts the reason in body_error.
 */
#include <gtest/gtest.h>

#include <string>

#include "harness/fake_api.h"
#include "session/api.h"

namespace tavro::session {
namespace {

using test::FakeApi;
using test::Reply;

TEST(ApiUrl, DropsTrailingSlashesOfTheBase) {
    EXPECT_EQ((Api{"https://x//", "t"}).url("/v1/orgs"), "https://x/v1/orgs");
    EXPECT_EQ((Api{"", "t"}).url("/v1/orgs"), "/v1/orgs");
}

// A request may name a bound of its own for its reply; without one it has the API's.
TEST(ApiReplyBound, ARequestMayNameItsOwn) {
    FakeApi fake;
    // The body is 2002 bytes, two brackets around 2000 spaces: over a bound of 1000, and exactly
    // at a bound of 2002, which passes because the bound is inclusive.
    fake.on("GET", "/v1/x", Reply::json(200, "[" + std::string(2000, ' ') + "]"));
    Api api{fake.base(), "t"};
    EXPECT_TRUE(api.get("/v1/x").ok());

    const std::string too_large = "response body too large (more than 1000 bytes)";
    auto sent = api.send("GET", "/v1/x", std::nullopt, 1000);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().code, Exit::Network);
    EXPECT_EQ(sent.error().message, "request failed: " + too_large);
    auto exchanged = api.exchange("GET", "/v1/x", std::nullopt, 1000);
    ASSERT_TRUE(exchanged.ok());
    EXPECT_EQ(exchanged->body_error, too_large);
    auto within = api.exchange("GET", "/v1/x", std::nullopt, 2002);
    ASSERT_TRUE(within.ok());
    EXPECT_EQ(within->body_error, "");
    EXPECT_EQ(within->body.size(), 2002u);
}

}  // namespace
}  // namespace tavro::session
