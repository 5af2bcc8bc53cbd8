// The path order of a site layer and the tar headers written for those paths.
// Input: paths separated by line feeds or NUL bytes. The order must be a strict weak order in which
// only equal component lists tie, so that sorting gives one sequence whatever the order
// the directory walk found the files in; each header must read back as its path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"
#include "fuzz_check.h"
#include "oci/path_order.h"
#include "oci/tar_writer.h"

namespace {

using tavro::oci::path_before;
using tavro::oci::PathComponents;

constexpr std::size_t kMaxPaths = 24;
// A file name holds neither a line feed nor a NUL byte.
constexpr std::string_view kSeparators("\n\0", 2);

// The components of a "/"-separated path, empty ones dropped: what the directory walk
// gives for a file at that path.
PathComponents components(std::string_view path) {
    PathComponents out;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string join(const PathComponents& comps) {
    std::string out;
    for (const auto& c : comps) {
        if (!out.empty()) out += '/';
        out += c;
    }
    return out;
}

void check_order(const std::vector<PathComponents>& all) {
    const std::size_t n = all.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = all[i];
        FUZZ_CHECK(!path_before(a, a));
        for (std::size_t j = 0; j < n; ++j) {
            const auto& b = all[j];
            const bool ab = path_before(a, b), ba = path_before(b, a);
            FUZZ_CHECK(!(ab && ba));
            FUZZ_CHECK(ab || ba || a == b);  // only equal paths tie
            // A path comes before every path it is a proper prefix of.
            if (a.size() < b.size() && std::equal(a.begin(), a.end(), b.begin())) FUZZ_CHECK(ab);
            if (!ab) continue;
            for (std::size_t k = 0; k < n; ++k) {
                if (path_before(b, all[k])) FUZZ_CHECK(path_before(a, all[k]));
            }
        }
    }
    auto sorted = [](std::vector<PathComponents> v) {
        std::sort(v.begin(), v.end(), path_before);
        return v;
    };
    const auto forward = sorted(all);
    for (std::size_t i = 1; i < forward.size(); ++i)
        FUZZ_CHECK(!path_before(forward[i], forward[i - 1]));
    FUZZ_CHECK(sorted(std::vector<PathComponents>(all.rbegin(), all.rend())) == forward);
    auto rotated = all;
    if (!rotated.empty())
        std::rotate(rotated.begin(), rotated.begin() + rotated.size() / 2, rotated.end());
    FUZZ_CHECK(sorted(rotated) == forward);
}

std::uint64_t octal_field(std::string_view f) {
    std::uint64_t v = 0;
    for (char c : f) {
        if (c == '\0') break;
        FUZZ_CHECK(c >= '0' && c <= '7');
        v = v * 8 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

void check_block(std::string_view block, std::uint64_t size) {
    FUZZ_CHECK(block.size() == tavro::oci::kTarBlock);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < block.size(); ++i)
        sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(block[i]);
    FUZZ_CHECK(octal_field(block.substr(148, 8)) == sum);
    const std::string_view size_field = block.substr(124, 12);
    if (static_cast<unsigned char>(size_field[0]) & 0x80) {
        std::uint64_t v = 0;
        for (std::size_t i = 4; i < 12; ++i) v = v << 8 | static_cast<unsigned char>(size_field[i]);
        FUZZ_CHECK(v == size);
    } else {
        FUZZ_CHECK(octal_field(size_field) == size);
    }
}

void check_header(const std::string& name, std::uint64_t size) {
    std::string tar;
    tavro::oci::tar_file_header(tar, name, size);
    FUZZ_CHECK(tar.size() % tavro::oci::kTarBlock == 0);
    std::string_view rest = tar;
    if (name.size() > 100) {
        check_block(rest.substr(0, 512), name.size() + 1);
        FUZZ_CHECK(rest[156] == 'L');
        rest.remove_prefix(512);
        FUZZ_CHECK(rest.substr(0, name.size()) == name && rest[name.size()] == '\0');
        rest.remove_prefix((name.size() + 1 + 511) / 512 * 512);
    }
    FUZZ_CHECK(rest.size() == 512);
    check_block(rest, size);
    const std::string_view field = rest.substr(0, 100);
    const std::string_view shown = field.substr(0, std::min(field.find('\0'), field.size()));
    FUZZ_CHECK(shown == tavro::oci::utf8_prefix(name, 100));
    FUZZ_CHECK(name.starts_with(shown) && tavro::valid_utf8(shown));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<PathComponents> all;
    for (std::size_t pos = 0; pos <= input.size() && all.size() < kMaxPaths;) {
        std::size_t end = input.find_first_of(kSeparators, pos);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view path = input.substr(pos, end - pos);
        all.push_back(components(path));
        pos = end + 1;
    }
    check_order(all);

    std::uint64_t file_size = 0;
    for (const auto& comps : all) {
        const std::string name = tavro::utf8_lossy(join(comps));
        check_header(name, file_size);
        file_size = file_size * 977 + name.size();  // small and huge sizes both occur
    }
    return 0;
}
