// The escapes of a JSON string: what each byte after a backslash stands for, the value of
// four hexadecimal digits, and the code point of a surrogate pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "core/json_escape.h"

namespace tavro {
namespace {

TEST(JsonEscape, EveryByteAfterABackslash) {
    // The short escapes; every other byte, `u` included, makes none of its own.
    const std::map<char, int> escapes{{'"', '"'},  {'\\', '\\'}, {'/', '/'},  {'b', '\b'},
                                      {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'}};
    for (int b = 0; b < 256; ++b) {
        const auto e = static_cast<char>(b);
        const auto known = escapes.find(e);
        EXPECT_EQ(short_escape_value(e), known == escapes.end() ? -1 : known->second) << b;
    }
}

TEST(JsonEscape, FourHexadecimalDigits) {
    struct Case {
        const char* digits;  // the first four bytes are read, no more
        std::int32_t value;  // -1: not four hexadecimal digits
    };
    const Case cases[] = {
        {"0000", 0},
        {"0009", 9},
        {"000a", 10},
        {"000F", 15},
        {"1234", 0x1234},
        {"aBcD", 0xabcd},
        {"ffff", 0xffff},
        {"FFFF", 0xffff},
        {"d83d", 0xd83d},
        {"12345", 0x1234},
        {"00e9\"", 0xe9},
        // A byte beside the digits and letters, in each place.
        {"/000", -1},
        {"0:00", -1},
        {"00@0", -1},
        {"000G", -1},
        {"`000", -1},
        {"0g00", -1},
        {"00 0", -1},
        {"+123", -1},
        {"-001", -1},
        {"0x12", -1},
        {"\xef\xbc\x91"
         "0",
         -1},  // a full-width digit
    };
    for (const Case& c : cases) {
        // Exactly four bytes: a read past them shows in the sanitizer build.
        const auto four = std::make_unique<char[]>(4);
        std::memcpy(four.get(), c.digits, 4);
        EXPECT_EQ(hex4_value(four.get()), c.value) << c.digits;
    }
}

TEST(JsonEscape, SurrogatePairs) {
    struct Case {
        std::uint32_t unit;
        bool high, low;
    };
    const Case units[] = {
        {0x0000, false, false}, {0xd7ff, false, false}, {0xd800, true, false},
        {0xdbff, true, false},  {0xdc00, false, true},  {0xdfff, false, true},
        {0xe000, false, false}, {0xffff, false, false},
    };
    for (const Case& c : units) {
        EXPECT_EQ(is_high_surrogate(c.unit), c.high) << std::hex << c.unit;
        EXPECT_EQ(is_low_surrogate(c.unit), c.low) << std::hex << c.unit;
    }

    struct Pair {
        std::uint32_t high, low, code_point;
    };
    const Pair pairs[] = {
        {0xd800, 0xdc00, 0x10000},   // the first beyond the basic plane
        {0xd800, 0xdfff, 0x103ff},   // the low unit alone moves the lowest ten bits
        {0xd801, 0xdc00, 0x10400},   // the high unit the ten above them
        {0xd834, 0xdd1e, 0x1d11e},   // a musical symbol
        {0xd83d, 0xde00, 0x1f600},   // an emoji
        {0xdbff, 0xdfff, 0x10ffff},  // the last code point
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(surrogate_pair_value(p.high, p.low), p.code_point)
            << std::hex << p.high << " " << p.low;
    }
}

}  // namespace
}  // namespace tavro
