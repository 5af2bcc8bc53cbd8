#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tavro {

// Trims ASCII and Unicode white space at both ends (what "blank" means for names).
std::string_view trim(std::string_view s);
inline bool is_blank(std::string_view s) { return trim(s).empty(); }

// Count of code points (UTF-8 lead bytes): the width unit of every table.
std::size_t char_count(std::string_view s);
// `s` followed by blanks up to `width` code points (never cut).
std::string pad_right(std::string_view s, std::size_t width);
// The first `n` code points of `s` (never cut inside a UTF-8 sequence).
std::string_view first_chars(std::string_view s, std::size_t n);
std::string pad_left(std::string_view s, std::size_t width);

bool starts_with_ci(std::string_view s, std::string_view prefix);  // ASCII case-insensitive

}  // namespace tavro
