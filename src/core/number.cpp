#include "core/number.h"

#include <limits>

namespace tavro {

namespace {

// Accumulates the digits of `text` into `magnitude`, refusing anything above `limit`.
std::string digits(std::string_view text, std::uint64_t limit, std::uint64_t& magnitude,
                   const char* too_far) {
    if (text.empty()) return "cannot parse integer from empty string";
    magnitude = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') return "invalid digit found in string";
        auto d = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - d) / 10) overflow = true;
        if (!overflow) magnitude = magnitude * 10 + d;
    }
    return overflow ? too_far : "";
}

}  // namespace

std::string parse_i64(std::string_view text, std::int64_t& value) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    std::string error = digits(text, negative ? max + 1 : max, magnitude,
                               negative ? "number too small to fit in target type"
                                        : "number too large to fit in target type");
    if (!error.empty()) return error;
    // Two's complement through unsigned arithmetic: -(2^63) has no positive twin.
    value =
        negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
    return {};
}

std::string parse_u64(std::string_view text, std::uint64_t& value) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    return digits(text, std::numeric_limits<std::uint64_t>::max(), value,
                  "number too large to fit in target type");
}

}  // namespace tavro
