/*
 * Checks that resolve_size maps only an exact size name to its pair of numbers, and gives (0, 0)
 * for a differently cased, padded or absent name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "session/sizes.h"

namespace {

TEST(ResolveSize, ExactNamesOnly) {
    using P = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(tavro::session::resolve_size("small-2"), P(500, 512));
    EXPECT_EQ(tavro::session::resolve_size("large-1"), P(4000, 4096));
    EXPECT_EQ(tavro::session::resolve_size("Small-2"), P(0, 0));
    EXPECT_EQ(tavro::session::resolve_size(" small-2"), P(0, 0));
    EXPECT_EQ(tavro::session::resolve_size(std::nullopt), P(0, 0));
}

}  // namespace
