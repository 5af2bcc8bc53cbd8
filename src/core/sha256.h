#pragma once
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro {

// The 64 lower-case hexadecimal digits of the SHA-256 of `bytes`. OpenSSL's libcrypto is
// loaded on first use; the error text says so when it cannot be.
Expected<std::string, std::string> sha256_hex(std::string_view bytes);

}  // namespace tavro
