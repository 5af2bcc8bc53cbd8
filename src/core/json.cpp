#include "core/json.h"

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

}  // namespace

std::optional<Json> parse_json(std::string_view text, std::string* error) {
    if (nests_deeper_than(text, kMaxJsonDepth)) {
        if (error) *error = "document nested too deeply";
        return std::nullopt;
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        if (error) {
            // nlohmann's text is "[json.exception.parse_error.101] parse error at line 1,
            // column 2: ..."; drop the bracketed id.
            std::string what = e.what();
            auto close = what.find("] ");
            *error = close == std::string::npos ? what : what.substr(close + 2);
        }
        return std::nullopt;
    }
}

const Json* json_at(const Json& doc, std::string_view pointer) {
    const Json* cur = &doc;
    std::size_t pos = 0;
    if (pointer.empty()) return cur;
    if (pointer[0] != '/') return nullptr;
    while (pos < pointer.size()) {
        std::size_t next = pointer.find('/', pos + 1);
        std::string token(pointer.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos
                                                                                    : next - pos - 1));
        // Unescape ~1 and ~0.
        for (std::size_t i = 0; (i = token.find('~', i)) != std::string::npos; ++i) {
            if (i + 1 < token.size() && token[i + 1] == '1') token.replace(i, 2, "/");
            else if (i + 1 < token.size() && token[i + 1] == '0') token.replace(i, 2, "~");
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
