/*
 * Tests how the upgrade code reads and shows version text. parse_semver takes major.minor.patch
 * with an optional lowercase "v", surrounding whitespace and a dropped pre-release or build
 * suffix. is_newer compares those three numbers. quoted_debug and path_segment turn text from a
 * server into a printable literal or a URL path piece.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text.h"
#include "core/url.h"
#include "upgrade/version.h"

namespace tavro::upgrade {
namespace {

// Each row pairs an input with its expected parse, and nullopt means rejection. Leading zeros
// pass, 18446744073709551615 (the largest 64-bit value) fits, and one more overflows and fails, as
// does a 21-digit patch.
TEST(UpgradeSemver, AcceptsAndRejects) {
    struct Case {
        const char* text;
        std::optional<Semver> want;
    };
    const Case cases[] = {
        {"v1.2.3", Semver{1, 2, 3}},
        {"  1.2.3\n", Semver{1, 2, 3}},
        {"1.2.3-rc.1", Semver{1, 2, 3}},
        {"1.2.3+build.5", Semver{1, 2, 3}},
        {"1.2.3-rc+b", Semver{1, 2, 3}},
        {"01.2.3", Semver{1, 2, 3}},
        {"18446744073709551615.0.0", Semver{18446744073709551615ull, 0, 0}},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"V1.2.3", std::nullopt},
        {"vv1.2.3", std::nullopt},
        {"1.x.3", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.", std::nullopt},
        {"-1.2.3", std::nullopt},
        {"1.2.+3", std::nullopt},
        {"18446744073709551616.0.0", std::nullopt},
        {"1.2.123456789012345678901", std::nullopt},
        {"", std::nullopt},
    };
    // Streaming the text names the failing input in the test output.
    for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text), c.want) << c.text;
}

TEST(UpgradeSemver, IsNewerComparesMajorMinorPatch) {
    EXPECT_TRUE(is_newer("0.3.0", "0.2.1"));
    EXPECT_TRUE(is_newer("v0.2.2", "0.2.1"));
    EXPECT_TRUE(is_newer("1.0.0", "0.99.99"));
    EXPECT_TRUE(is_newer("0.2.10", "0.2.9"));  // numeric, not textual
    EXPECT_FALSE(is_newer("0.2.1", "0.2.1"));
    EXPECT_FALSE(is_newer("0.2.1-rc1", "0.2.1"));  // suffixes are ignored
    EXPECT_FALSE(is_newer("0.2.0", "0.2.1"));
    // When either side does not parse, is_newer gives false rather than treating it as newer.
    EXPECT_FALSE(is_newer("latest", "0.2.1"));
    EXPECT_FALSE(is_newer("9.9.9", "dev"));
}

TEST(UpgradeTexts, QuotedEscapesLikeALiteral) {
    EXPECT_EQ(quoted_debug("<html>\n\t\"x\" \\ \x01"), R"("<html>\n\t\"x\" \\ \u{1}")");
    EXPECT_EQ(quoted_debug("héllo"), "\"héllo\"");
    // C1 controls (a next-line character here) are controls too; other text stays.
    EXPECT_EQ(quoted_debug("a\xC2\x85"
                           "b\xC2\xA0\xC2\x9F"),
              "\"a\\u{85}b\xC2\xA0\\u{9f}\"");
    // Invisible characters cannot hide or reorder a server's text: a zero-width space and
    // a right-to-left override.
    EXPECT_EQ(quoted_debug("1.2\xE2\x80\x8B.3\xE2\x80\xAE"), R"("1.2\u{200b}.3\u{202e}")");
}

TEST(UpgradeTexts, PathSegmentKeepsVersionsAndEscapesStructure) {
    // Plus and dot are kept, so build metadata stays readable, while slash, "?" and "#" are
    // escaped so the text stays one segment.
    EXPECT_EQ(path_segment("1.2.3+build.5", NonAscii::Encoded), "1.2.3+build.5");
    EXPECT_EQ(path_segment("1.2.3-rc/../../x?y#z", NonAscii::Encoded),
              "1.2.3-rc%2F..%2F..%2Fx%3Fy%23z");
    // A segment made only of dots is escaped whole, because it would climb the path.
    EXPECT_EQ(path_segment("..", NonAscii::Encoded), "%2E%2E");
    EXPECT_EQ(path_segment("a b%", NonAscii::Encoded), "a%20b%25");
}

}  // namespace
}  // namespace tavro::upgrade
