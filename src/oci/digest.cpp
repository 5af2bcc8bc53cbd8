#include "oci/digest.h"

#include "core/sha256.h"

namespace tavro::oci {

std::string sha256_digest(std::span<const std::uint8_t> bytes) {
    return sha256_digest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string sha256_digest(std::string_view bytes) {
    // Without libcrypto the digest is left empty: "sha256:" names no blob, so a push
    // made with it is refused by the registry instead of storing a wrong reference.
    auto hex = sha256_hex(bytes);
    return "sha256:" + (hex.ok() ? hex.value() : std::string());
}

}  // namespace tavro::oci
