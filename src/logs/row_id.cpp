#include "logs/row_id.h"

#include "logs/member_order.h"
#include "logs/raw_json.h"

namespace tavro::logs {

namespace {

// FNV-1a over the bytes, then mixed so that every bit of the result depends on all of them.
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ULL;

std::uint64_t fnv(std::uint64_t h, std::string_view bytes) {
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t hash_string_text(std::string_view text, bool as_written) {
    // The hash of the string's bytes: those between the quotes of a canonical text without
    // an escape, else the decoded ones, made in pieces and never held whole.
    if (!as_written && text.find('\\') == std::string_view::npos)
        return mix(fnv(kFnvBasis, text.substr(1, text.size() - 2)));
    std::uint64_t h = kFnvBasis;
    const Spill spill = [&h](std::string_view piece) { h = fnv(h, piece); };
    std::string rest;
    if (as_written) {
        append_decoded(rest, text, &spill);
    } else {
        append_raw_string(rest, text, &spill);
    }
    return mix(fnv(h, rest));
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
