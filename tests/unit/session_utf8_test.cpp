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

}  // namespace
