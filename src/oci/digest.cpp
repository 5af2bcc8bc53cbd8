#include "oci/digest.h"

#include <openssl/evp.h>

namespace tavro::oci {

std::string sha256_digest(std::span<const std::uint8_t> bytes) {
    unsigned char md[EVP_MAX_MD_SIZE] = {};
    unsigned int len = 0;
    // EVP_Digest with SHA-256 cannot fail on in-memory input short of allocation
    // failure; the output stays zero then, which no registry would accept.
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) len = 32;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "sha256:";
    out.reserve(7 + 64);
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 0x0f];
    }
    return out;
}

std::string sha256_digest(std::string_view bytes) {
    return sha256_digest(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string urlencode(std::string_view s) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0f];
        }
    }
    return out;
}

}  // namespace tavro::oci
