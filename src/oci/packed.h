#pragma once
// A packed static site: one compressed layer with its digest and counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavro::oci {

struct Packed {
    std::vector<std::uint8_t> layer;  // exactly one zstd frame holding the tar archive
    std::string digest;               // "sha256:" + 64 lower-case hex digits of `layer`
    std::uint64_t size = 0;           // length of `layer`
    std::size_t files = 0;            // file entries in the archive (at least 1)
    std::uint64_t uncompressed = 0;   // sum of the packed files' lengths
};

}  // namespace tavro::oci
