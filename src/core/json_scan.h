#pragma once
// Scanning JSON text a word at a time: the runs that a reader passes over without looking at
// each byte (the plain bytes of a string, the digits of a number).
#include <bit>
#include <cstdint>
#include <cstring>

namespace tavro {

// True for a byte that may stand in a JSON string as it is and needs no further look: not a
// quotation mark or backslash, not a control character, and ASCII.
constexpr bool is_plain_string_byte(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Of 8 bytes read little-endian, a mask whose lowest set bit is the high bit of the first
// byte that is not plain (see above); 0 when all are. Bits above the lowest may be spurious.
constexpr std::uint64_t not_plain_mask(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    const std::uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
    return (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
            ((w - kOnes * 0x20) & ~w) | w) &
           kHigh;
}

// The first byte of [p, end) that is not plain; `end` when there is none.
inline const char* skip_plain_string_bytes(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            if (const std::uint64_t m = not_plain_mask(w)) return p + std::countr_zero(m) / 8;
            p += 8;
        }
    }
    while (p < end && is_plain_string_byte(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The first byte of [p, end) that is not a decimal digit; `end` when there is none.
inline const char* skip_digits(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            // Each byte less '0' is below 10 for a digit: the high bit of (byte - '0' + 118)
            // is set for a byte above '9', that of (byte - '0') for one below '0'.
            const std::uint64_t v = w - kOnes * '0';
            if (const std::uint64_t other = (v | (v + kOnes * 118)) & (kOnes * 0x80))
                return p + std::countr_zero(other) / 8;
            p += 8;
        }
    }
    while (p < end && *p >= '0' && *p <= '9') ++p;
    return p;
}

}  // namespace tavro
