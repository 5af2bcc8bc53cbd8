// The small text helpers every layer shares.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A text from outside is shown with its controls and direction marks escaped, in the
// debug quoting's form, and nothing else changed.
TEST(Text, ShownTextEscapesControlsAndDirectionMarks) {
    struct Case {
        std::string in;
        std::string shown;
    };
    const Case cases[] = {
        {"plain \"q\" back\\slash é → 日本 👨\u200d👩\u200d👧 \u00ad\u200b",
         "plain \"q\" back\\slash é → 日本 👨\u200d👩\u200d👧 \u00ad\u200b"},
        {"https://v.example/p1\x1b[31mred\x1b[0m\u202e",
         "https://v.example/p1\\u{1b}[31mred\\u{1b}[0m\\u{202e}"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {std::string("nul\0!", 5), "nul\\0!"},
        {"bell\x07 del\x7f", "bell\\u{7} del\\u{7f}"},
        // C1 controls as UTF-8 (CSI, NEL, APC), the first and last of them.
        {"\u0080\u009b31m\u0085\u009f", "\\u{80}\\u{9b}31m\\u{85}\\u{9f}"},
        {"\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069",
         "\\u{61c}\\u{200e}\\u{200f}\\u{202a}\\u{202b}\\u{202c}\\u{202d}\\u{202e}\\u{2066}"
         "\\u{2067}\\u{2068}\\u{2069}"},
        // Their neighbours stay: U+00A0, U+200D, U+2029 is no direction control, U+2070.
        {"\u00a0\u200d\u2029\u2065\u2070\u061b", "\u00a0\u200d\u2029\u2065\u2070\u061b"},
        // Bytes that are no UTF-8, each of a broken sequence on its own: a raw C1 byte, a
        // truncated sequence, an encoded surrogate, a lone continuation.
        {"x\x9by \xe2\x80 \xed\xa0\x80 \xbf",
         "x\\x{9b}y \\x{e2}\\x{80} \\x{ed}\\x{a0}\\x{80} \\x{bf}"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tavro::shown(c.in), c.shown) << c.in;
        std::string written;
        const std::size_t chars =
            tavro::write_shown(c.in, [&](std::string_view part) { written += part; });
        EXPECT_EQ(written, c.shown);
        EXPECT_EQ(chars, tavro::char_count(c.shown)) << c.in;
    }
    // The layout of a report laid out by the program itself may be kept.
    std::string kept;
    tavro::write_shown(
        "line 1\n\tline 2\r\n\x1b[2J", [&](std::string_view part) { kept += part; },
        tavro::Layout::Kept);
    EXPECT_EQ(kept, "line 1\n\tline 2\r\n\\u{1b}[2J");
}

// A long text is written where it stands: runs between escapes are handed over whole.
TEST(Text, ShownTextWritesRunsInPlace) {
    const std::string text = std::string(100000, 'a') + "\x1b" + std::string(100000, 'b');
    // Where each part was and what it held (an escape lives only for its call).
    std::vector<std::pair<const char*, std::string>> parts;
    tavro::write_shown(text, [&](std::string_view part) { parts.emplace_back(part.data(), part); });
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].first, text.data());
    EXPECT_EQ(parts[0].second.size(), 100000u);
    EXPECT_EQ(parts[1].second, "\\u{1b}");
    EXPECT_EQ(parts[2].first, text.data() + 100001);
    EXPECT_EQ(parts[2].second.size(), 100000u);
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
