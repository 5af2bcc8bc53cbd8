// The streamed compact writer must give exactly the bytes of dump_compact, whatever
// the value holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "core/json_stream.h"
#include "harness/capture.h"

namespace tavro {
namespace {

// Writes v through write_json_framed into a captured stream between "<" and ">", expecting a zero
// return, so the frame shows that the value's bytes sit exactly between the two marks.
std::string streamed(const Json& v) {
    test::Captured c;
    EXPECT_EQ(write_json_framed(c.out, "<", v, ">"), 0);
    return c.out_text();
}

// Any byte the streamed writer adds, drops or escapes differently from dump_compact breaks this
// equality.
void expect_same(const Json& v) {
    EXPECT_EQ(streamed(v), "<" + dump_compact(v) + ">");
}

TEST(JsonStream, EdgeValuesMatchTheCompactDump) {
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
    // Holds all 32 C0 control bytes, then DEL, quote, backslash, slash and characters of two,
    // three and four UTF-8 bytes.
    controls += "\x7f \" \\ / é € 😀";
    // Covers both 64-bit integer bounds, negative zero, NaN, infinity, empty and nested
    // containers, truncated and invalid UTF-8 in values and keys, an empty key and a binary value.
    const Json cases[] = {
        nullptr,
        true,
        false,
        0,
        -1,
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::uint64_t>::max(),
        0.1,
        -0.0,
        1e22,
        1.5e-300,
        3.0,
        std::nan(""),
        std::numeric_limits<double>::infinity(),
        Json::object(),
        Json::array(),
        Json::array({Json::object(), Json::array(), nullptr}),
        controls,
        std::string("cut \xe2\x82"),
        std::string("bad \xff\xfe mid \xc0\xaf end"),
        Json{{controls, 1}, {std::string("k\xff"), std::string("v\xed\xa0\x80")}, {"", ""}},
        Json::binary({1, 2, 3}, 7),
    };
    for (const Json& v : cases) expect_same(v);
}

// Random trees of every kind of value, strings drawn from bytes that need escaping,
// multi-byte sequences and invalid bytes.
Json random_value(std::mt19937& rnd, int depth) {
    // Besides escapes and valid multi-byte characters, "\xff" is no UTF-8 byte, "\xe2\x82" is cut
    // short and "\xc3" is a lone lead byte.
    const char* pieces[] = {"a", "Z", " ", "\"",   "\\",       "\n",   "\x01", "\x1f", "\x7f",
                            "é", "€", "😀", "\xff", "\xe2\x82", "\xc3", "/",    "\t",   "{"};
    auto text = [&] {
        std::string s;
        for (int n = static_cast<int>(rnd() % 8); n > 0; --n)
            s += pieces[rnd() % std::size(pieces)];
        return s;
    };
    // Past depth 3 the draw reaches only cases 0 to 5, scalars and strings, so recursion ends;
    // below that, arrays and objects get up to four children.
    switch (rnd() % (depth > 3 ? 6 : 8)) {
        case 0:
            return nullptr;
        case 1:
            return rnd() % 2 == 0;
        case 2:
            // rnd() yields 32-bit values, so subtracting 2^31 spreads them over both signs: a draw
            // of 0 gives -2147483648.
            return static_cast<std::int64_t>(rnd()) - (1LL << 31);
        case 3:
            // The shift binds tighter than the or, so two draws fill all 64 bits and reach values
            // above the signed range.
            return static_cast<std::uint64_t>(rnd()) << 32 | rnd();
        case 4:
            // Dividing by 1 to 1000 yields fractional doubles.
            return static_cast<double>(rnd()) / (1 + rnd() % 1000);
        case 5:
            return text();
        case 6: {
            Json a = Json::array();
            for (int n = static_cast<int>(rnd() % 5); n > 0; --n)
                a.push_back(random_value(rnd, depth + 1));
            return a;
        }
        default: {
            Json o = Json::object();
            for (int n = static_cast<int>(rnd() % 5); n > 0; --n)
                o[text()] = random_value(rnd, depth + 1);
            return o;
        }
    }
}

TEST(JsonStream, RandomTreesMatchTheCompactDump) {
    // A fixed seed draws the same 3000 trees on every run, so a failure can be reproduced.
    std::mt19937 rnd(20240501);
    for (int i = 0; i < 3000; ++i) expect_same(random_value(rnd, 0));
}

}  // namespace
}  // namespace tavro
