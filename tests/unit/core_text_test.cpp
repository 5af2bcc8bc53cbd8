// The small text helpers every layer shares.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "harness/encode.h"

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

// Every bidirectional control is escaped, so that a quoted text cannot reorder what
// follows it; the characters beside them stay as they are.
TEST(Text, QuotedDebugEscapesEveryDirectionControl) {
    for (char32_t cp : {0x61c, 0x200e, 0x200f, 0x202a, 0x202b, 0x202c, 0x202d, 0x202e, 0x2066,
                        0x2067, 0x2068, 0x2069}) {
        const std::string text = "1" + tavro::test::utf8_encode(cp) + "evil";
        EXPECT_EQ(tavro::quoted_debug(text),
                  fmt::format("\"1\\u{{{:x}}}evil\"", static_cast<std::uint32_t>(cp)))
            << std::hex << static_cast<std::uint32_t>(cp);
    }
    // Arabic punctuation beside the letter mark, the next character after the isolates,
    // and a right-to-left letter.
    for (char32_t cp : {0x61b, 0x61d, 0x2070, 0x5d0}) {
        const std::string text = "1" + tavro::test::utf8_encode(cp) + "x";
        EXPECT_EQ(tavro::quoted_debug(text), "\"" + text + "\"")
            << std::hex << static_cast<std::uint32_t>(cp);
    }
}

TEST(Text, TrimCountAndPad) {
    EXPECT_EQ(tavro::trim(" \t x y \n"), "x y");
    EXPECT_EQ(tavro::trim("\u00a0\u3000name\u2003"), "name");
    EXPECT_TRUE(tavro::is_blank(" \u00a0 "));
    EXPECT_EQ(tavro::char_count("héllo→"), 6u);
    EXPECT_EQ(tavro::pad_right("é", 3), "é  ");
    EXPECT_EQ(tavro::pad_left("é", 3), "  é");
    EXPECT_EQ(tavro::pad_right("long", 2), "long");
    EXPECT_TRUE(tavro::starts_with_ci("HTTPS://x", "https://"));
    EXPECT_FALSE(tavro::starts_with_ci("ftp", "https://"));
}

}  // namespace
