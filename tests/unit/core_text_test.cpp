// The small text helpers every layer shares.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace {

TEST(Text, AsciiCaseOnly) {
    EXPECT_EQ(tavro::ascii_lower("YES Az@[`{ \xC3\x89t\xC3\xA9"), "yes az@[`{ \xC3\x89t\xC3\xA9");
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Content-Length", "content-length", true},
        {"LOCATION", "Location", true},
        {"", "", true},
        {"Locatio", "Location", false},
        {"@", "`", false},  // the bytes beside the letters do not fold
        {"\xC3\x89", "\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavro::equals_ci(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(tavro::starts_with_ci(std::string(c.a) + "tail", c.b), c.equal) << c.a;
    }
    EXPECT_TRUE(tavro::starts_with_ci("Bearer x", "bearer "));
    EXPECT_FALSE(tavro::starts_with_ci("Bear", "bearer"));
}

TEST(Text, VisibleAsciiAndTrailingSlashes) {
    EXPECT_TRUE(tavro::visible_ascii(""));
    EXPECT_TRUE(tavro::visible_ascii("a\tb ~!"));
    for (const char* bad : {"a\r", "a\n", "\x1f", "\x7f", "caf\xC3\xA9"}) {
        EXPECT_FALSE(tavro::visible_ascii(bad)) << bad;
    }
    EXPECT_EQ(tavro::strip_trailing_slashes("https://x//"), "https://x");
    EXPECT_EQ(tavro::strip_trailing_slashes("https://x/a/"), "https://x/a");
    EXPECT_EQ(tavro::strip_trailing_slashes("///"), "");
    EXPECT_EQ(tavro::strip_trailing_slashes("a/ "), "a/ ");
}

}  // namespace
