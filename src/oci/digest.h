#pragma once
// Content digests.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro::oci {

// "sha256:" followed by the 64 lower-case hexadecimal digits of the SHA-256 of `bytes`,
// or the reason it cannot be computed.
Expected<std::string, std::string> sha256_digest(std::span<const std::uint8_t> bytes);
Expected<std::string, std::string> sha256_digest(std::string_view bytes);

}  // namespace tavro::oci
