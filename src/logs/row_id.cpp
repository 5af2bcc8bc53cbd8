#include "logs/row_id.h"

#include <functional>

#include "logs/member_order.h"
#include "logs/raw_json.h"

namespace tavro::logs {

namespace {

// A string shorter than kSpillAt is hashed by the standard hash; a longer one, which is made
// in pieces, by FNV-1a over them, then mixed so that every bit of the result depends on all
// of its bytes.
std::uint64_t short_hash(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes);
}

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
    // an escape, else the decoded ones, which a long string hands on in pieces.
    if (!as_written && text.find('\\') == std::string_view::npos) {
        const std::string_view bytes = text.substr(1, text.size() - 2);
        return bytes.size() < kSpillAt ? short_hash(bytes) : mix(fnv(kFnvBasis, bytes));
    }
    std::uint64_t h = kFnvBasis;
    bool pieces = false;
    const Spill spill = [&h, &pieces](std::string_view piece) {
        h = fnv(h, piece);
        pieces = true;
    };
    std::string rest;
    if (as_written) {
        append_decoded(rest, text, &spill);
    } else {
        append_raw_string(rest, text, &spill);
    }
    // Nothing went to the spill: the string is whole in `rest`.
    if (!pieces && rest.size() < kSpillAt) return short_hash(rest);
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
