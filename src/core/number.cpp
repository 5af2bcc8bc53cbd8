/*
 * Parses strict decimal integers. The sign is taken off first, then one shared digit loop builds
 * the magnitude against a bound the caller picks. The signed and unsigned parsers differ only in
 * which sign they accept and how high the magnitude may go.
 */
#include "core/number.h"

#include <limits>

namespace tavro {

namespace {

// The magnitude of the digits of `text`, refusing anything above `limit` with `too_far`.
Expected<std::uint64_t, std::string> digits(std::string_view text, std::uint64_t limit,
                                            const char* too_far) {
    if (text.empty()) return Unexpected(std::string("cannot parse integer from empty string"));
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') return Unexpected(std::string("invalid digit found in string"));
        auto d = static_cast<std::uint64_t>(c - '0');
        // The bound is tested before multiplying, so magnitude * 10 + d never wraps. With limit
        // 2^64-1 and d 5, (limit - 5) / 10 is 1844674407370955161, and any larger magnitude would
        // pass the limit. After overflow the loop still checks every character, so a bad digit
        // later on gives the invalid-digit error instead.
        if (magnitude > (limit - d) / 10) overflow = true;
        if (!overflow) magnitude = magnitude * 10 + d;
    }
    if (overflow) return Unexpected(std::string(too_far));
    return magnitude;
}

}  // namespace

Expected<std::int64_t, std::string> parse_i64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A minus sign allows a magnitude one higher, 2^63, so -9223372036854775808 parses. A lone "+"
    // or "-" leaves empty text and gets the empty-string error.
    TAVRO_TRY_ASSIGN(const std::uint64_t magnitude,
                     digits(text, negative ? max + 1 : max,
                            negative ? "number too small to fit in target type"
                                     : "number too large to fit in target type"));
    // Two's complement through unsigned arithmetic: -(2^63) has no positive twin.
    return negative ? static_cast<std::int64_t>(~magnitude + 1)
                    : static_cast<std::int64_t>(magnitude);
}

Expected<std::uint64_t, std::string> parse_u64(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    return digits(text, std::numeric_limits<std::uint64_t>::max(),
                  "number too large to fit in target type");
}

}  // namespace tavro
