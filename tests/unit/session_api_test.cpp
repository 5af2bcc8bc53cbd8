#include <gtest/gtest.h>

#include "session/api.h"
#include "session/resolve.h"

namespace {

TEST(Urlencode, KeepsUnreservedAndEncodesBytes) {
    EXPECT_EQ(tavro::urlencode("Az09-._~"), "Az09-._~");
    EXPECT_EQ(tavro::urlencode("a b/c+d"), "a%20b%2Fc%2Bd");
    EXPECT_EQ(tavro::urlencode("\xc3\xa9"), "%C3%A9");
    EXPECT_EQ(tavro::urlencode(""), "");
}

TEST(PathSegment, EncodesOnlyWhatChangesTheRequest) {
    EXPECT_EQ(tavro::path_segment("my-app"), "my-app");
    EXPECT_EQ(tavro::path_segment("a b"), "a%20b");
    EXPECT_EQ(tavro::path_segment("x?y#z%"), "x%3Fy%23z%25");
    EXPECT_EQ(tavro::path_segment("t\tn\n\x7f"), "t%09n%0A%7F");
    EXPECT_EQ(tavro::path_segment("a/b\xc3\xa9+"), "a%2Fb\xc3\xa9+");
}

TEST(ApiUrl, DropsTrailingSlashesOfTheBase) {
    EXPECT_EQ((tavro::session::Api{"https://x//", "t"}).url("/v1/orgs"), "https://x/v1/orgs");
    EXPECT_EQ((tavro::session::Api{"", "t"}).url("/v1/orgs"), "/v1/orgs");
}

TEST(ResolveSize, ExactNamesOnly) {
    using P = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(tavro::session::resolve_size("small-2"), P(500, 512));
    EXPECT_EQ(tavro::session::resolve_size("large-1"), P(4000, 4096));
    EXPECT_EQ(tavro::session::resolve_size("Small-2"), P(0, 0));
    EXPECT_EQ(tavro::session::resolve_size(" small-2"), P(0, 0));
    EXPECT_EQ(tavro::session::resolve_size(std::nullopt), P(0, 0));
}

}  // namespace
