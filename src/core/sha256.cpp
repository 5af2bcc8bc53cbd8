/*
 * Computes SHA-256 through libcrypto functions found at run time. The library and its two
 * functions are looked up once per process and kept in a static record. Each hash call then uses
 * them, or returns the error stored when loading failed.
 */
#include "core/sha256.h"

#include <openssl/evp.h>

#include <mutex>

#include "core/shared_lib.h"

namespace tavro {

namespace {

struct Crypto {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    std::string error;
};

const Crypto& crypto() {
    static Crypto c;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = load_library("libcrypto.so.3", &c.error);
        if (lib && !(load_symbol(lib, "EVP_Digest", c.digest) &&
                     load_symbol(lib, "EVP_sha256", c.sha256))) {
            // Clearing digest alone is enough to mark the record unusable, because sha256_hex
            // tests only that pointer.
            c.digest = nullptr;
            c.error = "cannot load libcrypto.so.3: missing symbols";
        }
    });
    return c;
}

}  // namespace

Expected<std::string, std::string> sha256_hex(std::string_view bytes) {
    const Crypto& c = crypto();
    if (!c.digest) return Unexpected(c.error);
    unsigned char md[EVP_MAX_MD_SIZE] = {};
    unsigned int len = 0;
    if (c.digest(bytes.data(), bytes.size(), md, &len, c.sha256(), nullptr) != 1 || len != 32) {
        return Unexpected(std::string("SHA-256 failed"));
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned int i = 0; i < len; ++i) {
        // Each byte becomes two digits, high nibble first: 0x3f gives "3f".
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 0x0f];
    }
    return out;
}

}  // namespace tavro
