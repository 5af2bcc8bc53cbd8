#pragma once
#include <cstddef>
#include <functional>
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

// Whether the layout characters of a text (tab, line feed, carriage return) are escaped
// with the other controls, or kept as the text's own layout.
enum class Layout { Escaped, Kept };

// A text from outside (the platform's replies, a callback) as a terminal shows it: the
// control characters (C0, DEL, C1) and the bidirectional controls (the Arabic letter mark,
// the left-to-right and right-to-left marks, embeddings, overrides and isolates) written
// the way quoted_debug writes them (\t, \n, \r, \0, \u{1b}, \u{202e}), and each byte of a
// sequence that is no UTF-8 as \x{ff}; every other character, quotation marks and
// backslashes included, as it is. So such a text can neither move the cursor, recolour
// the terminal, break a line nor reorder what surrounds it. Unlike quoted_debug, the
// zero-width characters and the soft hyphen stay: they belong to ordinary text (emoji
// sequences, Persian words) shown in full. Hands the result to `write` in
// pieces, runs of the text itself written where they stand; returns its length in code
// points.
std::size_t write_shown(std::string_view text, const std::function<void(std::string_view)>& write,
                        Layout layout = Layout::Escaped);
// The same, made into one string (for short texts: a long one is written with write_shown).
std::string shown(std::string_view text);

// `s` without its trailing "/" characters.
std::string strip_trailing_slashes(std::string_view s);

}  // namespace tavro
