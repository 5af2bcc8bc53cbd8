#pragma once
// Upper-casing text through the system's ICU, loaded on first use.
#include <string>
#include <string_view>

namespace tavro::platform {

// Full Unicode upper-casing in the root locale ("ß" becomes "SS"), with an ASCII fast
// path. ICU is loaded on the first non-ASCII text; should it be missing, only ASCII
// letters are changed.
std::string to_upper(std::string_view text);

}  // namespace tavro::platform
