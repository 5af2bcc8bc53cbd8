/*
 * Byte-level helpers for UTF-8 text: trimming Unicode white space, counting and cutting by code
 * point, padding, ASCII case folding, and making outside text fit to show. Code points are counted
 * by skipping continuation bytes, without checking validity. write_shown passes printable runs
 * through untouched and hands its callback only the stretches between escapes, so the text is
 * never copied whole. quoted_debug and shown use the same decoding and escapes.
 */
#include "core/text.h"

#include <fmt/format.h>

#include <cstdint>

#include "core/utf8.h"

namespace tavro {

namespace {

// Length of the white-space character at the start of s, 0 if none. Covers the
// characters Unicode counts as White_Space.
std::size_t space_at(std::string_view s) {
    // The multibyte cases compare the raw bytes of the UTF-8 forms; for example, U+00A0 is C2 A0
    // and U+3000 is E3 80 80. The size checks stop a sequence cut short at the end from being read
    // past the text.
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (c == 0xc2 && s.size() >= 2 && (at(1) == 0x85 || at(1) == 0xa0)) return 2;
    if (c == 0xe1 && s.size() >= 3 && at(1) == 0x9a && at(2) == 0x80) return 3;
    if (c == 0xe2 && s.size() >= 3) {
        if (at(1) == 0x80 &&
            ((at(2) >= 0x80 && at(2) <= 0x8a) || at(2) == 0xa8 || at(2) == 0xa9 || at(2) == 0xaf))
            return 3;
        if (at(1) == 0x81 && at(2) == 0x9f) return 3;
    }
    if (c == 0xe3 && s.size() >= 3 && at(1) == 0x80 && at(2) == 0x80) return 3;
    return 0;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of the white-space character that ends s, 0 if none.
std::size_t space_before_end(std::string_view s) {
    // Tries the last 1, 2 and 3 bytes in turn. A tail counts only when space_at takes exactly all
    // of it: for "a\xc2\xa0" the one-byte tail A0 fails, and the two-byte tail C2 A0 gives 2.
    for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
        std::string_view tail = s.substr(s.size() - len);
        if (space_at(tail) == len) return len;
    }
    return 0;
}

}  // namespace

std::string_view trim(std::string_view s) {
    while (std::size_t n = space_at(s)) s.remove_prefix(n);
    while (std::size_t n = space_before_end(s)) s.remove_suffix(n);
    return s;
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) {
        if (!is_utf8_continuation(static_cast<unsigned char>(c))) ++n;
    }
    return n;
}

// Cuts at the lead byte of code point n+1, so continuation bytes stay with their character. For
// "héllo" and n 2, the cut falls at byte 3, giving "hé".
std::string_view first_chars(std::string_view s, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!is_utf8_continuation(static_cast<unsigned char>(s[i]))) {
            if (count == n) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

std::string pad_right(std::string_view s, std::size_t width) {
    std::string out(s);
    // Pads by code point, not by byte or display width, and never cuts: a text already at or past
    // width comes back unchanged.
    for (std::size_t n = char_count(s); n < width; ++n) out.push_back(' ');
    return out;
}

std::string pad_left(std::string_view s, std::size_t width) {
    std::size_t n = char_count(s);
    std::string out(n < width ? width - n : 0, ' ');
    out.append(s);
    return out;
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equals_ci(s.substr(0, prefix.size()), prefix);
}

// Folds only A to Z. Every other byte, including each byte of a multibyte character, must match
// exactly.
bool equals_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool visible_ascii(std::string_view s) {
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        // Tab is the only control byte accepted. DEL and any byte above 0x7e fail, so all
        // non-ASCII text fails.
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
    }
    return true;
}

std::string strip_trailing_slashes(std::string_view s) {
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return std::string(s);
}

namespace {

// The bidirectional controls: the Arabic letter mark, the left-to-right and right-to-left
// marks, embeddings and overrides (U+202A to U+202E) and isolates (U+2066 to U+2069).
bool direction_control(char32_t cp) {
    return cp == 0x61c || cp == 0x200e || cp == 0x200f || (cp >= 0x202a && cp <= 0x202e) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// The control characters: C0, DEL and C1.
bool control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f);
}

// Controls, invisible characters (the soft hyphen, zero-width characters, the line and
// paragraph separators, invisible operators, BOM) and every bidirectional control.
bool invisible(char32_t cp) {
    return control(cp) || direction_control(cp) || cp == 0xad || (cp >= 0x200b && cp <= 0x200d) ||
           cp == 0x2028 || cp == 0x2029 || (cp >= 0x2060 && cp <= 0x2064) || cp == 0xfeff;
}

// The escape of a hidden character: a backslash and a letter for tab, CR, LF and NUL,
// else \u{..} with its code point in lower-case hexadecimal.
struct Escape {
    char text[12];
    std::size_t size;

    explicit Escape(char32_t cp) {
        const char letter = cp == '\t'   ? 't'
                            : cp == '\r' ? 'r'
                            : cp == '\n' ? 'n'
                            : cp == 0    ? '0'
                                         : 0;
        if (letter != 0) {
            text[0] = '\\';
            text[1] = letter;
            size = 2;
        } else {
            size =
                fmt::format_to_n(text, sizeof text, "\\u{{{:x}}}", static_cast<std::uint32_t>(cp))
                    .size;
        }
    }
    std::string_view view() const { return {text, size}; }
};

// The code point of the valid UTF-8 sequence of `len` bytes at the start of `s`.
char32_t decode(std::string_view s, std::size_t len) {
    auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
    switch (len) {
        case 1:
            return b(0);
        case 2:
            return ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
        case 3:
            return ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
        default:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) |
                   (b(3) & 0x3f);
    }
}

}  // namespace

std::string quoted_debug(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence seq = utf8_sequence(text.substr(i));
        // An invalid sequence is treated as U+FFFD only to choose how to handle it. Since that is
        // neither a quote nor invisible, the original bytes are copied as they are.
        const char32_t cp = seq.valid ? decode(text.substr(i), seq.size) : 0xfffd;
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (invisible(cp)) {
            out += Escape(cp).view();
        } else {
            out.append(text.substr(i, seq.size));
        }
        i += seq.size;
    }
    out += '"';
    return out;
}

std::size_t write_shown(std::string_view text, const std::function<void(std::string_view)>& write,
                        Layout layout) {
    std::size_t chars = 0;
    std::size_t run = 0;  // where the part not yet written starts
    std::size_t i = 0;
    // Writes the text before `i`, then `escape`, and goes on after `skip` bytes.
    auto escaped = [&](std::string_view escape, std::size_t skip) {
        if (i > run) write(text.substr(run, i - run));
        write(escape);
        // Each byte of an escape counts as one character, since all of them are ASCII.
        chars += escape.size();
        i += skip;
        run = i;
    };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Printable ASCII only moves i forward. Those bytes are written later in one run, by the
        // next escape or after the loop.
        if (c >= 0x20 && c < 0x7f) {
            ++i;
            ++chars;
            continue;
        }
        if (c < 0x80) {
            if (layout == Layout::Kept && (c == '\t' || c == '\n' || c == '\r')) {
                ++i;
                ++chars;
            } else {
                escaped(Escape(c).view(), 1);
            }
            continue;
        }
        const Utf8Sequence seq = utf8_sequence(text.substr(i));
        if (!seq.valid) {
            // Each byte of an invalid sequence is escaped on its own, so a lone 0xff shows as
            // \x{ff}.
            for (std::size_t k = 0; k < seq.size; ++k) {
                char hex[8];
                const auto n = fmt::format_to_n(hex, sizeof hex, "\\x{{{:02x}}}",
                                                static_cast<unsigned char>(text[i]))
                                   .size;
                escaped(std::string_view(hex, n), 1);
            }
            continue;
        }
        const char32_t cp = decode(text.substr(i), seq.size);
        // C1 controls and direction marks are escaped. Other valid characters pass through and
        // count as one each, including zero-width ones that quoted_debug would escape.
        if (control(cp) || direction_control(cp)) {
            escaped(Escape(cp).view(), seq.size);
        } else {
            i += seq.size;
            ++chars;
        }
    }
    // Writes the last unescaped run. chars is the code-point count of what was written, which
    // line_of uses for padding.
    if (text.size() > run) write(text.substr(run));
    return chars;
}

std::string shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    write_shown(text, [&out](std::string_view part) { out.append(part); });
    return out;
}

}  // namespace tavro
