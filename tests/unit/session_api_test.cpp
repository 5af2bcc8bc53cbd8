#include <gtest/gtest.h>

#include "session/api.h"

namespace {

TEST(ApiUrl, DropsTrailingSlashesOfTheBase) {
    EXPECT_EQ((tavro::session::Api{"https://x//", "t"}).url("/v1/orgs"), "https://x/v1/orgs");
    EXPECT_EQ((tavro::session::Api{"", "t"}).url("/v1/orgs"), "/v1/orgs");
}

}  // namespace
