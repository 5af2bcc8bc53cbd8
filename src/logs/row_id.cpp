#include "logs/row_id.h"

#include "logs/member_order.h"
#include "logs/raw_json.h"

namespace tavro::logs {

std::uint64_t hash_string_text(std::string_view text, bool as_written) {
    // The hash of the string's bytes: those between the quotes of a canonical text without
    // an escape, else the decoded ones.
    if (!as_written && text.find('\\') == std::string_view::npos)
        return hash_bytes(text.substr(1, text.size() - 2));
    return hash_json_string(text.data());
}

bool same_string_text(std::string_view a, std::string_view b) {
    return a == b || compare_json_strings(a.data(), b.data()) == 0;
}

bool SeenIds::add(const RowView& row) {
    const std::string_view id = row[Field::Id];
    if (!raw_is_string(id)) return true;
    // Looked up first: an id seen before is not copied again.
    const Key key{id, hash_string_text(id, row.is_as_written(Field::Id))};
    if (ids_.find(key) != ids_.end()) return false;
    ids_.insert(Id{std::string(id), key.hash});
    return true;
}

}  // namespace tavro::logs
