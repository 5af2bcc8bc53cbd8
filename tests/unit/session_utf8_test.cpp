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
        {"a\xff" "b", false, "a" + R + "b"},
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
