/*
 * Scans manifest text as a small state machine over code, comments and the four TOML string forms,
 * counting the dots seen outside them on each line. It reports the first line whose count passes
 * kMaxDotsPerLine. It does not otherwise check TOML syntax.
 */
#include "manifest/key_depth.h"

namespace tavro::manifest {

std::optional<std::uint32_t> line_with_too_many_dots(std::string_view text) {
    enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    In in = In::Code;
    std::uint32_t line = 1;
    std::size_t dots = 0;
    auto starts = [&](std::size_t i, std::string_view s) { return text.substr(i, s.size()) == s; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A line break resets the count and ends comments and one-line strings, so an unclosed
        // one-line string does not swallow the lines after it; multi-line strings carry on.
        if (c == '\n') {
            ++line;
            dots = 0;
            if (in == In::Comment || in == In::Basic || in == In::Literal) in = In::Code;
            continue;
        }
        switch (in) {
            case In::Code:
                // Triple quotes are tested before single ones, so """ is not read as an empty
                // string and then a quote. The i += 2 plus the loop's ++i steps over all three.
                if (c == '#') {
                    in = In::Comment;
                } else if (starts(i, "\"\"\"")) {
                    in = In::MultiBasic;
                    i += 2;
                } else if (starts(i, "'''")) {
                    in = In::MultiLiteral;
                    i += 2;
                } else if (c == '"') {
                    in = In::Basic;
                } else if (c == '\'') {
                    in = In::Literal;
                } else if (c == '.' && ++dots > kMaxDotsPerLine) {
                    return line;
                }
                break;
            case In::Comment: break;
            case In::Basic:
                // A backslash skips the next byte, so \" does not close the string; the byte is
                // not skipped when it is a line break, so line counting stays right.
                if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') ++i;
                else if (c == '"') in = In::Code;
                break;
            case In::Literal:
                if (c == '\'') in = In::Code;
                break;
            case In::MultiBasic:
                if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') ++i;
                else if (starts(i, "\"\"\"")) {
                    in = In::Code;
                    i += 2;
                }
                break;
            case In::MultiLiteral:
                // Literal strings have no escapes; only ''' closes them.
                if (starts(i, "'''")) {
                    in = In::Code;
                    i += 2;
                }
                break;
        }
    }
    // Also the result for empty text.
    return std::nullopt;
}

}  // namespace tavro::manifest
