#pragma once
// A guard in front of the TOML reader: dotted keys and table headers nest tables without
// any bound of the reader's own, and tens of thousands of levels exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <optional>

#include <string_view>

namespace tavro::manifest {

// Most dots one line of a manifest may hold outside strings and comments. A real
// manifest needs a handful; the bound keeps the nesting of tables far below what the
// reader survives.
inline constexpr std::size_t kMaxDotsPerLine = 512;

// The first line (from 1) holding more than kMaxDotsPerLine dots outside strings and
// comments, or nothing.
std::optional<std::uint32_t> line_with_too_many_dots(std::string_view text);

}  // namespace tavro::manifest
