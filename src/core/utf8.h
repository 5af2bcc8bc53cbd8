#pragma once
// UTF-8 checks for text that comes from outside (environment, files, the network).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

// U+FFFD, what a byte sequence that is no UTF-8 stands for when bytes are read as text.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// True when `text` is valid UTF-8.
bool valid_utf8(std::string_view text);
// The bytes as text, each maximal invalid sequence replaced by one U+FFFD (the Unicode
// recommendation): a lead byte with the continuation bytes that may still follow it is
// one unit; a byte that can begin nothing is one on its own.
std::string utf8_lossy(std::string_view bytes);
// The length of utf8_lossy(bytes), without making it.
std::size_t utf8_lossy_size(std::string_view bytes);

// True for the bytes 80..BF, which only continue a UTF-8 sequence: counting the others
// counts the characters of valid text.
inline bool is_utf8_continuation(unsigned char c) {
    return (c & 0xc0) == 0x80;
}

// The length of the UTF-8 sequence that the byte `lead` starts, as its high bits tell it:
// 1 below 80, 2 for 110xxxxx, 3 for 1110xxxx, 4 for any other (meant for the lead bytes
// of valid text).
inline std::size_t utf8_lead_length(unsigned char lead) {
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : 4;
}

// The UTF-8 sequence at the start of `s` (not empty): its length when it is well-formed,
// else the length of its maximal invalid prefix (at least 1).
struct Utf8Sequence {
    std::size_t size;
    bool valid;
};

// Inline: JSON scanners call it for every non-ASCII character.
inline Utf8Sequence utf8_sequence(std::string_view s) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return {1, true};
    // The length of the sequence and the allowed range of its second byte (later ones
    // are 80..BF); no length for a byte that cannot lead one.
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return {1, false};
    }
    std::size_t k = 1;
    for (; k < len && k < s.size(); ++k) {
        if (byte(k) < lo || byte(k) > hi) break;
        lo = 0x80;
        hi = 0xbf;
    }
    return {k, k == len};
}

// Appends the UTF-8 bytes of the code point `cp` (at most U+10FFFF; the caller has
// decoded it from an escape) to `out`, a std::string or any place with push_back(char).
// Inline: JSON scanners call it for every escaped character.
template <class Out>
inline void append_utf8(Out& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

// The number of bytes append_utf8 writes for `cp`.
inline std::size_t utf8_size(std::uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

}  // namespace tavro
