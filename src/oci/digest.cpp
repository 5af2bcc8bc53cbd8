/*
 * Computes "sha256:"-prefixed digests; the byte-span overload reinterprets its bytes as characters
 * and defers to the string_view form, which passes a hashing failure through.
 */
#include "oci/digest.h"

#include "platform/sha256.h"

namespace tavro::oci {

Expected<std::string, std::string> sha256_digest(std::span<const std::uint8_t> bytes) {
    return sha256_digest(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Expected<std::string, std::string> sha256_digest(std::string_view bytes) {
    TAVRO_TRY_ASSIGN(auto hex, platform::sha256_hex(bytes));
    return "sha256:" + hex;
}

}  // namespace tavro::oci
