/*
 * Wraps text in single quotes for three shell families, escaping only the single quote, plus the
 * backslash for fish. For example, it's becomes 'it'\''s', 'it''s' or 'it\'s'.
 */
#include "cli/completion/snippets.h"

namespace tavro::cli {

std::string quote_posix(std::string_view text) {
    std::string s = "'";
    for (char c : text) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

std::string quote_doubled(std::string_view text) {
    std::string s = "'";
    for (char c : text) s += c == '\'' ? std::string("''") : std::string(1, c);
    return s + "'";
}

std::string quote_fish(std::string_view text) {
    std::string s = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') s += '\\';
        s += c;
    }
    return s + "'";
}

}  // namespace tavro::cli
