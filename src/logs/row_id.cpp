#include "logs/row_id.h"

#include <cstring>

#include "logs/member_order.h"
#include "logs/raw_json.h"
#include "logs/varint.h"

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

// Each id is held as the varint of its length times two (plus one when it is kept as
// written), then its text.
std::string_view SeenIds::text_at(RecordBlocks::Place place) const {
    const char* p = texts_.at(place);
    const std::uint64_t head = get_varint(p);
    return {p, static_cast<std::size_t>(head >> 1)};
}

bool SeenIds::add_string(std::string_view id, bool as_written) {
    // Looked up first: an id seen before is not copied again.
    const std::uint64_t hash = hash_string_text(id, as_written);
    if (index_.contains(hash,
                        [&](RecordBlocks::Place at) { return same_string_text(text_at(at), id); }))
        return false;
    const std::uint64_t head = (std::uint64_t{id.size()} << 1) | (as_written ? 1 : 0);
    RecordBlocks::Place place = 0;
    char* p = texts_.append(varint_size(head) + id.size(), place);
    put_varint(p, head);
    std::memcpy(p, id.data(), id.size());
    if (index_.add(hash, place) && !index_.grow()) {
        texts_.for_each_block([&](RecordBlocks::Place at, const char* begin, const char* end) {
            for (const char* p = begin; p != end;) {
                const RecordBlocks::Place here = at + static_cast<std::size_t>(p - begin);
                const std::uint64_t h = get_varint(p);
                const std::string_view text(p, static_cast<std::size_t>(h >> 1));
                index_.put(hash_string_text(text, (h & 1) != 0), here);
                p += text.size();
            }
        });
    }
    return true;
}

}  // namespace tavro::logs
