// Characters beyond ASCII where the TOML reader looks for whitespace: each is either read or
// refused with a report, never undefined behaviour (the sanitizer build aborts on that).
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <string>
#include <vector>

#include "harness/encode.h"
#include "manifest/app_toml.h"

namespace tavro::manifest {
namespace {

std::string hex(char32_t c) {
    return fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
}

// The characters toml++ takes for horizontal whitespace beyond ASCII.
bool non_ascii_blank(char32_t c) {
    return c == 0xa0 || c == 0x1680 || c == 0x180e || (c >= 0x2000 && c <= 0x200b) || c == 0x202f ||
           (c >= 0x205f && c <= 0x2060) || c == 0x3000 || c == 0xfeff;
}

TEST(ManifestUnicode, WhitespaceLookupAnswersForEveryCodePoint) {
    for (char32_t c = 0x80; c <= 0x10ffff; ++c) {
        volatile char32_t asked = c;  // at run time, as the parser asks
        ASSERT_EQ(toml::impl::is_non_ascii_horizontal_whitespace(asked), non_ascii_blank(c))
            << hex(c);
    }
}

TEST(ManifestUnicode, ReportedCases) {
    struct Case {
        std::string text;
        std::string head;  // start of the report
    };
    const Case refused[] = {
        {"\xc3\xa9", "TOML parse error at line 1, column 1\n"},
        {"app = Ω", "TOML parse error at line 1, column 7\n"},
        {"app = \"a\"\n[env]\nCAFÉ = \"1\"\n", "TOML parse error at line 3, column 4\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        auto r = parse_app_toml(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().rfind(c.head, 0), 0u) << r.error();
    }
    // After a line-ending backslash the reader skips blanks, and § is none.
    auto r = parse_app_toml("app = \"\"\"a\\\n  §b\"\"\"\n");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().app, "a§b");
}

// Every code point of the blocks the lookup had no answer for, their neighbours, and a
// sample of the rest, in every place where the reader skips blanks.
TEST(ManifestUnicode, EveryPlaceWhereBlanksMayStand) {
    std::vector<char32_t> chars;
    for (char32_t c = 0x80; c < 0x500; ++c) chars.push_back(c);
    for (char32_t c = 0x2c80; c < 0x3100; ++c) chars.push_back(c);
    for (char32_t c = 0xfaf0; c < 0x10000; ++c) chars.push_back(c);
    for (char32_t c = 0x500; c <= 0x10ffff; c += 257) {
        if (c < 0xd800 || c > 0xdfff) chars.push_back(c);
    }
    for (char32_t c : chars) {
        const std::string u = test::utf8_encode(c);
        for (const std::string& text :
             {u, "app = " + u, "app" + u + "= \"a\"", "app = \"a\"" + u + "\n",
              "app = \"a\"\nx = [1," + u + "2]\n", "app = \"a\"\n[deploy" + u + "]\n",
              "app = \"a\"\nx = {" + u + "y = 1}\n"}) {
            auto r = parse_app_toml(text);
            if (!r.ok()) {
                ASSERT_EQ(r.error().rfind("TOML parse error at line ", 0), 0u) << hex(c);
            }
        }
        auto r = parse_app_toml("app = \"\"\"a\\\n" + u + "b\"\"\"\n");
        ASSERT_TRUE(r.ok()) << hex(c) << "\n" << r.error();
        if (!non_ascii_blank(c)) {
            EXPECT_EQ(r.value().app, "a" + u + "b") << hex(c);
        }
    }
}

}  // namespace
}  // namespace tavro::manifest
