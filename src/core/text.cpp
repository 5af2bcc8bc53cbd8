#include "core/text.h"

#include <fmt/format.h>

#include <cstdint>

#include "core/utf8.h"

namespace tavro {

namespace {

// Length of the white-space character at the start of s, 0 if none. Covers the
// characters Unicode counts as White_Space.
std::size_t space_at(std::string_view s) {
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
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
    }
    return true;
}

std::string strip_trailing_slashes(std::string_view s) {
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return std::string(s);
}

namespace {

// Decodes the code point at s[i] (valid UTF-8 assumed); advances i.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80 || i + 1 >= s.size()) {
        ++i;
        return c;
    }
    if (c < 0xe0) {
        char32_t cp = ((c & 0x1fu) << 6) | (b(i + 1) & 0x3fu);
        i += 2;
        return cp;
    }
    if (c < 0xf0 && i + 2 < s.size()) {
        char32_t cp = ((c & 0x0fu) << 12) | ((b(i + 1) & 0x3fu) << 6) | (b(i + 2) & 0x3fu);
        i += 3;
        return cp;
    }
    if (i + 3 < s.size()) {
        char32_t cp = ((c & 0x07u) << 18) | ((b(i + 1) & 0x3fu) << 12) | ((b(i + 2) & 0x3fu) << 6) |
                      (b(i + 3) & 0x3fu);
        i += 4;
        return cp;
    }
    ++i;
    return c;
}

// Controls, invisible characters and every bidirectional control: the Arabic letter mark,
// the left-to-right and right-to-left marks, embeddings and overrides (U+202A to U+202E)
// and isolates (U+2066 to U+2069).
bool invisible(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0xad || cp == 0x61c ||
           (cp >= 0x200b && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202e) ||
           (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xfeff;
}

}  // namespace

std::string quoted_debug(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t cp = next_code_point(text, i);
        switch (cp) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case 0:
                out += "\\0";
                continue;
            default:
                break;
        }
        if (invisible(cp)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    out += '"';
    return out;
}

}  // namespace tavro
