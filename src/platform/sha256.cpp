/*
 * Computes SHA-256 through EVP functions looked up by name in libcrypto.so.3 through Library, then
 * writes the digest as lower-case hex.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

#include "platform/library.h"

namespace tavro::platform {

namespace {

struct Crypto {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
};

Library<Crypto> g_crypto("libcrypto.so.3", [](Symbols& s, Crypto& c) {
    s("EVP_Digest", c.digest);
    s("EVP_sha256", c.sha256);
});

}  // namespace

Expected<std::string, std::string> sha256_hex(std::string_view bytes) {
    TAVRO_TRY_ASSIGN(const Crypto* c, g_crypto.get());
    unsigned char md[EVP_MAX_MD_SIZE] = {};
    unsigned int len = 0;
    // Anything but a 32-byte digest counts as failure, so the hex loop always yields exactly 64
    // characters.
    if (c->digest(bytes.data(), bytes.size(), md, &len, c->sha256(), nullptr) != 1 || len != 32) {
        return Unexpected(std::string("SHA-256 failed"));
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned int i = 0; i < len; ++i) {
        // High nibble first: a byte 0x3c becomes '3' then 'c'.
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 0x0f];
    }
    return out;
}

}  // namespace tavro::platform
