#include "session/json_record.h"

#include <set>
#include <string>

#include "core/json.h"

namespace tavro::session {

bool has_duplicate_key(std::string_view text, std::initializer_list<std::string_view> keys) {
    std::set<std::string> seen;
    bool duplicate = false;
    Json::parser_callback_t cb = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1 && parsed.is_string()) {
            const auto& key = parsed.get_ref<const std::string&>();
            for (std::string_view k : keys) {
                if (key == k && !seen.insert(key).second) duplicate = true;
            }
        }
        return true;
    };
    if (!parse_json_with_callback(text, cb)) return true;
    return duplicate;
}

}  // namespace tavro::session
