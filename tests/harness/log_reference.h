#pragma once
// What the row store of a log page must keep, computed the slow way: the body read as text
// (each invalid UTF-8 sequence as U+FFFD) by the JSON reader, each element reduced to the
// row fields and printed by the JSON writer. Header-only and free of GoogleTest, so that
// the fuzz target shares it with the unit tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/utf8.h"
#include "logs/rows.h"

namespace tavro::test {

// Whether the JSON reader can judge `text`: it refuses nesting deeper than kMaxJsonDepth,
// which the log readers read. Nesting is counted outside strings.
inline bool within_reference_depth(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Only for bodies within_reference_depth.
inline std::vector<std::string> log_rows_reference(std::string_view body) {
    std::vector<std::string> out;
    const std::string text = utf8_lossy(body);
    // A NUL byte is never valid in JSON; the reference must not stop reading at one.
    if (text.find('\0') != std::string::npos) return out;
    auto doc = parse_json(text);
    if (!doc || !doc->is_array()) return out;
    for (const Json& row : *doc) {
        Json kept = Json::object();
        if (row.is_object()) {
            for (std::string_view key : logs::kFieldKeys) {
                auto it = row.find(key);
                if (it != row.end()) kept[std::string(key)] = *it;
            }
        }
        out.push_back(dump_compact(kept));
    }
    return out;
}

}  // namespace tavro::test
