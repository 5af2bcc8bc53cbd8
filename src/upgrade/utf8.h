#pragma once
// The little UTF-8 handling the upgrade needs: a validity test for environment values
// and a lossy decoding of bodies that should be text.
#include <string>
#include <string_view>

namespace tavro::upgrade {

bool is_valid_utf8(std::string_view s);

// `s` with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view s);

}  // namespace tavro::upgrade
