#include "core/json.h"

#include <fmt/format.h>

#include <limits>

namespace tavro {

std::string dump_compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dump_pretty(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Nesting depth of a JSON text, counted outside strings; stops early past `limit`.
bool nests_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The reader stops at a NUL byte as if the text ended there, so whatever follows one
// would go unseen. JSON allows no raw NUL anywhere (not even inside a string): the
// first one makes the text invalid. Its position is given as the reader gives its own
// (line from 1, column counting bytes from 1).
std::optional<std::string> nul_byte_error(std::string_view text) {
    std::size_t at = text.find('\0');
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return fmt::format("parse error at line {}, column {}: syntax error - invalid character NUL",
                       line, at - line_start + 1);
}

}  // namespace

std::optional<Json> parse_json(std::string_view text, std::string* error) {
    return parse_json_with_callback(text, nullptr, error);
}

std::optional<Json> parse_json_with_callback(std::string_view text,
                                             const Json::parser_callback_t& callback,
                                             std::string* error) {
    if (auto nul = nul_byte_error(text)) {
        if (error) *error = std::move(*nul);
        return std::nullopt;
    }
    if (nests_deeper_than(text, kMaxJsonDepth)) {
        if (error) *error = "document nested too deeply";
        return std::nullopt;
    }
    try {
        return Json::parse(text.begin(), text.end(), callback);
    } catch (const Json::exception& e) {
        if (error) {
            // nlohmann's text is "[json.exception.parse_error.101] parse error at line 1,
            // column 2: ...; last read: '...'"; drop the bracketed id and the input read.
            std::string_view what = e.what();
            auto close = what.find("] ");
            if (close != std::string_view::npos) what.remove_prefix(close + 2);
            *error = std::string(what.substr(0, what.find("; last read")));
        }
        return std::nullopt;
    }
}

std::optional<TextPosition> first_unkept_number(std::string_view text) {
    auto in_number = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    TextPosition at;
    std::size_t line_start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            // Valid JSON strings hold no raw line feed: lines are counted outside them only.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
            ++i;
        } else if (c == '\n') {
            ++at.line;
            line_start = ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t start = i;
            while (i < text.size() && in_number(text[i])) ++i;
            std::string_view source = text.substr(start, i - start);
            // Read the number alone exactly as it is read in place, then write it back.
            auto value = parse_json(source);
            if (!value || dump_compact(*value) != source) {
                at.column = start - line_start + 1;
                return at;
            }
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

const Json* json_at(const Json& doc, std::string_view pointer) {
    const Json* cur = &doc;
    std::size_t pos = 0;
    if (pointer.empty()) return cur;
    if (pointer[0] != '/') return nullptr;
    while (pos < pointer.size()) {
        std::size_t next = pointer.find('/', pos + 1);
        std::string token(pointer.substr(
            pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1));
        // Unescape ~1 and ~0.
        for (std::size_t i = 0; (i = token.find('~', i)) != std::string::npos; ++i) {
            if (i + 1 < token.size() && token[i + 1] == '1')
                token.replace(i, 2, "/");
            else if (i + 1 < token.size() && token[i + 1] == '0')
                token.replace(i, 2, "~");
        }
        if (cur->is_object()) {
            auto it = cur->find(token);
            if (it == cur->end()) return nullptr;
            cur = &*it;
        } else if (cur->is_array()) {
            if (token.empty() || token.size() > 18) return nullptr;
            std::size_t idx = 0;
            for (char c : token) {
                if (c < '0' || c > '9') return nullptr;
                idx = idx * 10 + static_cast<std::size_t>(c - '0');
            }
            if (token.size() > 1 && token[0] == '0') return nullptr;
            if (idx >= cur->size()) return nullptr;
            cur = &(*cur)[idx];
        } else {
            return nullptr;
        }
        if (next == std::string_view::npos) break;
        pos = next;
    }
    return cur;
}

std::optional<std::string> json_string(const Json& doc, std::string_view pointer) {
    const Json* v = json_at(doc, pointer);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

bool fits_i64(const Json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    return value.is_number_integer();
}

std::optional<std::int64_t> json_i64(const Json& doc, std::string_view pointer) {
    const Json* v = json_at(doc, pointer);
    if (!v || !fits_i64(*v)) return std::nullopt;
    return v->get<std::int64_t>();
}

std::optional<bool> json_bool(const Json& doc, std::string_view pointer) {
    const Json* v = json_at(doc, pointer);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

}  // namespace tavro
