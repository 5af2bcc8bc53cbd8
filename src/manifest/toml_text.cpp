/*
 * Chooses and writes TOML spellings for strings and keys. infer scans a value once to pick a quote
 * style and to decide whether a literal string is both possible and wanted. toml_string then
 * writes the literal form itself or hands the value to basic, which escapes. toml_key keeps a key
 * bare only when every byte is a bare-key character.
 */
#include "manifest/toml_text.h"

#include <fmt/format.h>

namespace tavro::manifest {

namespace {

enum class Style { OnelineSingle, OnelineTriple, NewlineTriple };

struct Choice {
    Style style;
    bool literal;
};

// C0 controls and DEL.
bool is_control(unsigned char c) {
    return c <= 0x1f || c == 0x7f;
}

Choice infer(std::string_view value) {
    Style style = Style::OnelineSingle;
    int max_singles = 0;
    int singles = 0;
    bool prefer_literal = false;
    bool can_be_literal = true;
    for (char ch : value) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (can_be_literal) {
            if (c == '\'') {
                // Three quotes in a row would close even a triple-quoted literal.
                if (++singles >= 3) can_be_literal = false;
            } else {
                if (singles > max_singles) max_singles = singles;
                singles = 0;
            }
            if (c == '\t') {
            } else if (c == '\\') {
                prefer_literal = true;
            } else if (c == '\n') {
                style = Style::NewlineTriple;
            } else if (is_control(c)) {
                can_be_literal = false;
            }
        } else if (c == '\n') {
            style = Style::NewlineTriple;
        }
    }
    // A trailing quote would run into the closing delimiter.
    if (singles > 0 && !value.empty() && value.back() == '\'') can_be_literal = false;
    if (!prefer_literal) can_be_literal = false;
    if (!can_be_literal) return {style, false};
    if (singles > max_singles) max_singles = singles;
    // Example: `C:\it's` has a backslash and a longest quote run of 1, so it is written
    // '''C:\it's'''.
    if (style == Style::OnelineSingle && max_singles >= 1) style = Style::OnelineTriple;
    return {style, true};
}

std::string basic(std::string_view value, Style style) {
    // TOML drops a newline right after an opening """, so the value begins on the next line
    // unchanged.
    std::string out = style == Style::NewlineTriple ? "\"\"\"\n" : "\"";
    for (char ch : value) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += style == Style::NewlineTriple ? "\n" : "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (is_control(c)) {
                    out += fmt::format("\\u{:04X}", c);
                } else {
                    out += ch;
                }
        }
    }
    out += style == Style::NewlineTriple ? "\"\"\"" : "\"";
    return out;
}

}  // namespace

std::string toml_string(std::string_view value) {
    Choice c = infer(value);
    if (!c.literal) return basic(value, c.style);
    switch (c.style) {
        case Style::OnelineSingle:
            return "'" + std::string(value) + "'";
        case Style::OnelineTriple:
            return "'''" + std::string(value) + "'''";
        case Style::NewlineTriple:
            return "'''\n" + std::string(value) + "'''";
    }
    // Reached only if style holds none of the three enumerators.
    return basic(value, Style::OnelineSingle);
}

std::string toml_basic_string(std::string_view value) {
    return basic(value, Style::OnelineSingle);
}

std::string toml_key(std::string_view key) {
    // An empty key cannot be bare and is written as "".
    bool bare = !key.empty();
    for (char ch : key) {
        bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                  (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
        if (!ok) bare = false;
    }
    return bare ? std::string(key) : toml_basic_string(key);
}

}  // namespace tavro::manifest
