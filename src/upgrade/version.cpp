/*
 * Parses a "MAJOR.MINOR.PATCH" version into three 64-bit parts and compares two versions by their
 * parsed values.
 */
#include "upgrade/version.h"

#include <charconv>
#include <string_view>

#include "core/text.h"

namespace tavro::upgrade {

namespace {

std::optional<std::uint64_t> parse_part(std::string_view part) {
    if (part.empty()) return std::nullopt;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // A part too large for 64 bits makes from_chars report out of range, and the part is rejected.
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Semver> parse_semver(std::string_view s) {
    s = trim(s);
    if (s.starts_with('v')) s.remove_prefix(1);
    if (auto cut = s.find_first_of("-+"); cut != std::string_view::npos) s = s.substr(0, cut);

    std::uint64_t parts[3];
    for (int i = 0; i < 3; ++i) {
        auto dot = s.find('.');
        bool last = i == 2;
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        auto value = parse_part(last ? s : s.substr(0, dot));
        if (!value) return std::nullopt;
        parts[i] = *value;
        if (!last) s.remove_prefix(dot + 1);
    }
    return Semver{parts[0], parts[1], parts[2]};
}

bool is_newer(std::string_view remote, std::string_view local) {
    auto r = parse_semver(remote);
    auto l = parse_semver(local);
    // If either text fails to parse, the result is false, so nothing unparsable ever counts as
    // newer.
    return r && l && *r > *l;
}

}  // namespace tavro::upgrade
