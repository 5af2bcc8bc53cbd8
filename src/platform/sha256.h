#pragma once
// SHA-256 through the system's libcrypto, loaded on first use.
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro::platform {

// The 64 lower-case hexadecimal digits of the SHA-256 of `bytes`; the loader's error text
// when libcrypto cannot be loaded.
Expected<std::string, std::string> sha256_hex(std::string_view bytes);

}  // namespace tavro::platform
