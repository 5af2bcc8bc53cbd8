#pragma once
// The archive format of a site layer: GNU-style tar headers with fixed mode, owner and
// time, so that the bytes depend only on the names and the contents.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::oci {

inline constexpr std::size_t kTarBlock = 512;

// Appends the header(s) of one regular file: a GNU long-name entry first when `name`
// (valid UTF-8, "/" separators) is longer than 100 bytes, then the file's own header.
// The caller appends `size` content bytes and then `tar_padding(size)` zero bytes.
void tar_file_header(std::string& tar, std::string_view name, std::uint64_t size);

// Zero bytes needed after `size` content bytes to reach a block boundary.
inline std::size_t tar_padding(std::uint64_t size) {
    return static_cast<std::size_t>((kTarBlock - size % kTarBlock) % kTarBlock);
}

// The end of the archive: two zero blocks.
void tar_finish(std::string& tar);

// The first `limit` bytes of the UTF-8 text `name`, cut back so that no character is split.
std::string_view utf8_prefix(std::string_view name, std::size_t limit);

}  // namespace tavro::oci
