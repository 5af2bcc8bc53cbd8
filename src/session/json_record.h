#pragma once
// Reading fixed records (the credentials file, login replies) from JSON text.
#include <initializer_list>
#include <string_view>

namespace tavro::session {

// True when one of `keys` occurs twice in the top-level object of `text` (or the text
// is not JSON at all).
bool has_duplicate_key(std::string_view text, std::initializer_list<std::string_view> keys);

}  // namespace tavro::session
