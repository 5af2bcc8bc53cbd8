#include "manifest/found_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace tavro::manifest {

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form, e.g. "-1.25e+02".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool negative = !sci.empty() && sci[0] == '-';
    if (negative) sci.erase(0, 1);
    std::size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    long exponent = std::strtol(sci.c_str() + e + 1, nullptr, 10);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    // Place the decimal point: digits d1 d2 ... with the point after d1, shifted by exponent.
    long point = 1 + exponent;  // number of digits before the point
    std::string out;
    if (point <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<std::size_t>(point)) + "." +
              digits.substr(static_cast<std::size_t>(point));
    }
    if (out.find('.') == std::string::npos) out += ".0";
    return negative ? "-" + out : out;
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

bool invisible(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0xad || (cp >= 0x200b && cp <= 0x200f) ||
           (cp >= 0x2028 && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x2064) || cp == 0xfeff;
}

}  // namespace

std::string quoted_debug(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t cp = next_code_point(text, i);
        switch (cp) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case 0: out += "\\0"; continue;
            default: break;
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

std::string found_text(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::integer:
            return fmt::format("integer `{}`", node.as_integer()->get());
        case toml::node_type::floating_point:
            return fmt::format("floating point `{}`", float_text(node.as_floating_point()->get()));
        case toml::node_type::boolean:
            return fmt::format("boolean `{}`", node.as_boolean()->get() ? "true" : "false");
        case toml::node_type::string: return "string " + quoted_debug(node.as_string()->get());
        case toml::node_type::array: return "sequence";
        default: return "map";  // tables, and date-times, which the reader sees as maps
    }
}

}  // namespace tavro::manifest
