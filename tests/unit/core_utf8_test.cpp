#include <gtest/gtest.h>

#include "core/utf8.h"

namespace {

using tavro::utf8_lossy;
using tavro::valid_utf8;

const std::string R = "\xEF\xBF\xBD";

TEST(Utf8, ValidityAndReplacement) {
    struct Case {
        std::string in;
        bool valid;
        std::string lossy;
    };
    const Case cases[] = {
        {"plain", true, "plain"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"a\xff"
         "b",
         false, "a" + R + "b"},
        {"\xc0\xaf", false, R + R},          // overlong lead
        {"\xed\xa0\x80", false, R + R + R},  // surrogate
        {"\xe2\x82", false, R},              // cut short: one replacement
        {"\xe2\x82x", false, R + "x"},
        {"\xf4\x90\x80\x80", false, R + R + R + R},  // beyond U+10FFFF
        {"", true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.in), c.valid) << c.in;
        EXPECT_EQ(utf8_lossy(c.in), c.lossy) << c.in;
    }
}

// One U+FFFD per maximal invalid subsequence: a lead byte with the continuation bytes
// that can still follow it is one unit, a byte that can begin nothing is one on its own.
TEST(Utf8, OneReplacementPerMaximalInvalidSequence) {
    struct Case {
        std::string in;
        std::string lossy;
    };
    const Case cases[] = {
        // cut short: by another byte, by the end, by another lead
        {"a\xE2\x82"
         "b",
         "a" + R + "b"},
        {"\xE2", R},
        {"\xF0\x9F\x98", R},
        {"\xF0\x9F"
         "x",
         R + "x"},
        {"\xE2\x82\xE2\x82\xAC", R + "\xE2\x82\xAC"},
        {"\xC3"
         "\xC3\xA9",
         R + "\xC3\xA9"},
        // surrogates: the second byte is already out of range
        {"\xED\xA0\x80", R + R + R},
        {"\xED\xBF\xBF", R + R + R},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},  // U+D7FF, the last one before them
        // overlong forms
        {"\xC0\x80", R + R},
        {"\xC1\xBF", R + R},
        {"\xE0\x80\x80", R + R + R},
        {"\xE0\x9F\xBF", R + R + R},
        {"\xF0\x8F\xBF\xBF", R + R + R + R},
        // the smallest form of each length is fine
        {"\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        // bytes that never begin a character
        {"\xF5\x80\x80\x80", R + R + R + R},
        {"\xF8"
         "a\xFC"
         "b\xFE\xFF",
         R + "a" + R + "b" + R + R},
        {"\x80\xBF", R + R},
        // C1 controls are characters like any other
        {"\xC2\x85\xC2\x9F", "\xC2\x85\xC2\x9F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.in), c.lossy) << c.in;
        EXPECT_EQ(valid_utf8(c.in), c.in == c.lossy) << c.in;
    }
}

// Long ASCII runs are checked a word at a time: a bad or a multi-byte sequence must be
// seen wherever it falls against those words, at the very end included.
TEST(Utf8, SequencesAnywhereInLongAsciiRuns) {
    const std::string ascii(40, 'a');
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
        std::string head = ascii.substr(0, at), tail = ascii.substr(at);
        EXPECT_FALSE(valid_utf8(head + "\xff" + tail)) << at;
        EXPECT_FALSE(valid_utf8(head + "\xe2\x82")) << at;  // cut short at the end
        EXPECT_TRUE(valid_utf8(head + "\xe2\x82\xac" + tail)) << at;
        EXPECT_EQ(utf8_lossy(head + "\x80" + tail), head + R + tail) << at;
    }
}

}  // namespace
