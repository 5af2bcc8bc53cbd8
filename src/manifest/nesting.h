#pragma once
// A guard in front of the TOML reader. Tables made by headers and dotted keys have no
// bound of the reader's own, and its bound on nested arrays and inline tables does not
// count the tables their dotted keys make; every level costs stack, in the parser and
// when the document is freed. The guard bounds the nesting of the whole document,
// whatever its layout.
#include <cstdint>
#include <optional>
#include <string_view>

#include "manifest/toml_error.h"

namespace tavro::manifest {

// Deepest nesting a manifest may have. The depth of a table, array or inline table is the
// number of them it sits in, the root table included: `[a.b]` is a table at depth 2,
// `x.y = [[]]` makes a table at 1 and arrays at 2 and 3; a header part that names an array
// of tables stands for the array and its last table. A real manifest needs 3. The costliest
// level, an inline table, takes about 1.4 KiB of stack in the optimised build and 5.2 KiB
// with the sanitizers, so the reader stays below 0.2 MiB and 0.6 MiB: far inside a 4 MiB or
// 8 MiB stack (dotted keys alone overflow those only beyond some 17,000 levels).
inline constexpr std::uint32_t kMaxNesting = 100;

// The place (line and column from 1, columns in code points) of the first dot, bracket or
// brace that goes deeper than kMaxNesting, as the TOML reader would see it (outside
// strings and comments, across lines), or nothing. Text that is no valid TOML is scanned as
// far as it goes; the reader refuses it anyway.
std::optional<TextPos> too_deep(std::string_view text);

}  // namespace tavro::manifest
