#pragma once
#include <string>
#include <string_view>

namespace tavro::oci {

// Standard base64 with "=" padding.
std::string base64_encode(std::string_view bytes);

}  // namespace tavro::oci
