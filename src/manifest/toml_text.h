#pragma once
// TOML spellings of strings and keys as the manifest writer emits them.
#include <string>
#include <string_view>

namespace tavro::manifest {

// A string value: a basic string "..." with escapes; a literal string '...' (or '''...''')
// when it holds a backslash and can be written without escapes; the triple-quoted
// forms when it holds a line break.
std::string toml_string(std::string_view value);

// A basic string on one line: between double quotes, with the quote, the backslash and
// the control characters (DEL included) escaped.
std::string toml_basic_string(std::string_view value);

// A key: bare when it is non-empty and made of A-Z a-z 0-9 _ -, else a basic string.
std::string toml_key(std::string_view key);

}  // namespace tavro::manifest
