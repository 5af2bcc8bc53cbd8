#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tavro {

// Trims ASCII and Unicode white space at both ends (what "blank" means for names).
std::string_view trim(std::string_view s);
inline bool is_blank(std::string_view s) {
    return trim(s).empty();
}

// Count of code points (UTF-8 lead bytes): the width unit of every table.
std::size_t char_count(std::string_view s);
// `s` followed by blanks up to `width` code points (never cut).
std::string pad_right(std::string_view s, std::size_t width);
// The first `n` code points of `s` (never cut inside a UTF-8 sequence).
std::string_view first_chars(std::string_view s, std::size_t n);
std::string pad_left(std::string_view s, std::size_t width);

// ASCII case-insensitive comparisons; other bytes must match exactly.
bool starts_with_ci(std::string_view s, std::string_view prefix);
bool equals_ci(std::string_view a, std::string_view b);
// `s` with the ASCII letters in lower case; other bytes unchanged.
std::string ascii_lower(std::string_view s);
// The value of a hexadecimal digit of either case; -1 for any other byte.
inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when every byte is a tab or printable ASCII (0x20..0x7E): a header value that
// can be used as it came.
bool visible_ascii(std::string_view s);

// The text (valid UTF-8) between double quotes, as a debug listing shows a string: the
// quote, backslash, tab, CR, LF and NUL as backslash escapes, and \u{..} for the other
// control characters (C0, DEL, C1) and the invisible ones (soft hyphen, zero-width
// characters, BOM, and every bidirectional control: marks, embeddings, overrides and
// isolates), so that a text from outside can neither hide nor reorder itself in a message.
std::string quoted_debug(std::string_view text);

// `s` without its trailing "/" characters.
std::string strip_trailing_slashes(std::string_view s);

}  // namespace tavro
