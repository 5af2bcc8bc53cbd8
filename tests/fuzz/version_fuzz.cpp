// The version texts of the release site: any bytes, no crash; a version read back from
// its own rendering is the same version, and "newer" is a strict order.
// Input: two texts separated by the first NUL byte (the remote and the local version).
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "upgrade/version.h"

namespace {

using tavro::upgrade::is_newer;
using tavro::upgrade::parse_semver;
using tavro::upgrade::Semver;

std::string render(const Semver& v) {
    return fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
}

void check_one(std::string_view text) {
    const auto v = parse_semver(text);
    FUZZ_CHECK(!is_newer(text, text));
    if (!v) return;
    const std::string plain = render(*v);
    for (const std::string& form :
         {plain, "v" + plain, " " + plain + "\n", plain + "-rc.1", "v" + plain + "+build.7"}) {
        const auto back = parse_semver(form);
        FUZZ_CHECK(back && *back == *v);
    }
    // Whatever follows the version (from "-" or "+") does not count.
    FUZZ_CHECK(parse_semver(std::string(text) + "-x") == v ||
               text.find_first_of("-+") == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string_view remote = input.substr(0, cut);
    const std::string_view local =
        cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    check_one(remote);
    check_one(local);
    const auto r = parse_semver(remote);
    const auto l = parse_semver(local);
    FUZZ_CHECK(is_newer(remote, local) == (r && l && *r > *l));
    FUZZ_CHECK(!(is_newer(remote, local) && is_newer(local, remote)));
    return 0;
}
