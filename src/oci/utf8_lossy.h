#pragma once
#include <string>
#include <string_view>

namespace tavro::oci {

// `bytes` as valid UTF-8: every maximal invalid subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tavro::oci
