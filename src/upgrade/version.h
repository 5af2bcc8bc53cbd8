#pragma once
// Semantic versions as the release site publishes them ("1.2.3", "v1.2.3-rc.1").
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace tavro::upgrade {

struct Semver {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;

    auto operator<=>(const Semver&) const = default;
};

// Reads "MAJOR.MINOR.PATCH" after trimming white space and one leading lower-case "v";
// a pre-release or build suffix (from the first "-" or "+") is ignored. Each part is
// one or more ASCII digits that fit 64 bits unsigned.
std::optional<Semver> parse_semver(std::string_view s);

// True when both texts are versions and `remote` is greater than `local`.
bool is_newer(std::string_view remote, std::string_view local);

}  // namespace tavro::upgrade
