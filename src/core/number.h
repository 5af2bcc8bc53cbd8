#pragma once
// Strict decimal numbers (of the command line, durations, timestamps): digits only, an
// optional sign where the kind allows one, and a range check. "010" is 10; "0x10", "1e3",
// " 1" and "" are not numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// Each returns an empty text on success, else the reason the value was refused.
std::string parse_i64(std::string_view text, std::int64_t& value);
std::string parse_u64(std::string_view text, std::uint64_t& value);

// The value, or nothing when the text is refused.
inline std::optional<std::int64_t> parse_i64(std::string_view text) {
    std::int64_t value = 0;
    if (!parse_i64(text, value).empty()) return std::nullopt;
    return value;
}

}  // namespace tavro
