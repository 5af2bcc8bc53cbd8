/*
 * Checks and repairs UTF-8 by walking the input one sequence at a time with valid_len, which
 * measures the well-formed sequence at the front. is_valid_utf8 fails at the first zero length,
 * while utf8_lossy emits U+FFFD there and skips a single byte.
 */
#include "upgrade/utf8.h"

namespace tavro::upgrade {

namespace {

// Length of the well-formed sequence at the start of s, 0 when it is not one.
std::size_t valid_len(std::string_view s) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = at(0);
    if (c < 0x80) return 1;
    std::size_t len;
    // lo and hi bound only the second byte. The defaults are the plain continuation range; the
    // lead-byte cases below narrow it.
    unsigned char lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        // E0 needs A0 or above, which rules out overlong forms. ED stops at 9F, which rules out
        // surrogates. F0 and F4 do the same for overlong forms and for values above U+10FFFF.
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input counts as invalid.
    if (s.size() < len) return 0;
    if (at(1) < lo || at(1) > hi) return 0;
    for (std::size_t i = 2; i < len; ++i) {
        if (at(i) < 0x80 || at(i) > 0xbf) return 0;
    }
    return len;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    while (!s.empty()) {
        std::size_t n = valid_len(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        std::size_t n = valid_len(s);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skipping one byte resynchronises the walk. For example, "\xff\xc3(" gives two
            // replacements, with '(' kept.
            n = 1;
        } else {
            out.append(s.substr(0, n));
        }
        s.remove_prefix(n);
    }
    return out;
}

}  // namespace tavro::upgrade
