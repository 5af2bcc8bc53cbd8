#pragma once
// Strict decimal numbers (of the command line, durations, timestamps): digits only, an
// optional sign where the kind allows one, and a range check. "010" is 10; "0x10", "1e3",
// " 1" and "" are not numbers.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro {

// The value, or the reason the text was refused ("cannot parse integer from empty string",
// "invalid digit found in string", "number too large to fit in target type", "number too
// small to fit in target type").
Expected<std::int64_t, std::string> parse_i64(std::string_view text);
Expected<std::uint64_t, std::string> parse_u64(std::string_view text);

}  // namespace tavro
