#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace tavro::oci {

// `input` compressed into one zstd frame at level 9 through the streaming interface:
// no content size in the frame header, no checksum, no dictionary.
Expected<std::vector<std::uint8_t>, std::string> zstd_frame(std::string_view input);

}  // namespace tavro::oci
