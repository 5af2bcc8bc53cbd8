/*
 * Detects a repeated top-level key by walking every key with each_json_key and remembering each
 * listed key seen at depth 1; once a repeat is found, later keys are ignored.
 */
#include "session/json_record.h"

#include <set>
#include <string>

#include "core/json.h"

namespace tavro::session {

bool has_duplicate_key(std::string_view text, std::initializer_list<std::string_view> keys) {
    std::set<std::string, std::less<>> seen;
    bool duplicate = false;
    auto on_key = [&](int depth, std::string_view key) {
        if (depth != 1 || duplicate) return;
        for (std::string_view k : keys) {
            if (key == k && !seen.emplace(key).second) duplicate = true;
        }
    };
    // Text that the walk cannot read counts as a duplicate.
    if (!each_json_key(text, on_key)) return true;
    return duplicate;
}

}  // namespace tavro::session
