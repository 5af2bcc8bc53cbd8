#include "oci/digest.h"

#include "core/sha256.h"

namespace tavro::oci {

Expected<std::string, std::string> sha256_digest(std::span<const std::uint8_t> bytes) {
    return sha256_digest(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Expected<std::string, std::string> sha256_digest(std::string_view bytes) {
    auto hex = sha256_hex(bytes);
    if (!hex) return Unexpected(std::move(hex).error());
    return "sha256:" + hex.value();
}

}  // namespace tavro::oci
