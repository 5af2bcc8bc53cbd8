#pragma once
// Unsigned numbers in as few bytes as they need: seven bits a byte, low bits first, the
// high bit set on every byte but the last.
#include <cstddef>
#include <cstdint>

namespace tavro::logs {

constexpr std::size_t varint_size(std::uint64_t v) {
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}

// Writes `v` at `p` and moves `p` past it.
inline void put_varint(char*& p, std::uint64_t v) {
    for (; v >= 0x80; v >>= 7) *p++ = static_cast<char>(v | 0x80);
    *p++ = static_cast<char>(v);
}

// Reads the number at `p` and moves `p` past it.
inline std::uint64_t get_varint(const char*& p) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto c = static_cast<unsigned char>(*p++);
        v |= static_cast<std::uint64_t>(c & 0x7f) << shift;
        if (c < 0x80) return v;
    }
}

}  // namespace tavro::logs
