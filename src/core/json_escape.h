#pragma once
// The escapes of a JSON string: what the byte after a backslash stands for, and the code
// point that a \uXXXX escape (or a pair of them) names. Shared by the JSON readers.
#include <cstdint>

#include "core/text.h"

namespace tavro {

// The character that the escape `\e` stands for, for every escape but \u; -1 for 'u' and for
// a byte that makes no escape.
constexpr int short_escape_value(char e) {
    switch (e) {
        case '"':
        case '\\':
        case '/':
            return e;
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return -1;
    }
}

// The value of the four hexadecimal digits at `p` (four bytes must be readable there); -1
// when one of them is no hexadecimal digit.
inline std::int32_t hex4_value(const char* p) {
    std::int32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(p[i]);
        if (digit < 0) return -1;
        v = v << 4 | digit;
    }
    return v;
}

// A \u escape of a UTF-16 surrogate names a character only as a pair: a high one, then a low
// one.
constexpr bool is_high_surrogate(std::uint32_t u) {
    return u >= 0xd800 && u <= 0xdbff;
}
constexpr bool is_low_surrogate(std::uint32_t u) {
    return u >= 0xdc00 && u <= 0xdfff;
}
// The code point of a high and a low surrogate.
constexpr std::uint32_t surrogate_pair_value(std::uint32_t high, std::uint32_t low) {
    return 0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00);
}

}  // namespace tavro
