#include "core/json_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavro {

std::optional<double> read_json_double(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        // Beyond the range of a double, the C library decides: zero or a subnormal below
        // it, infinity above. Its reader takes a text that ends with a NUL.
        char small[64];
        std::string large;
        const char* z = small;
        if (text.size() < sizeof small) {
            std::memcpy(small, text.data(), text.size());
            small[text.size()] = '\0';
        } else {
            large.assign(text);
            z = large.c_str();
        }
        value = std::strtod(z, nullptr);
    }
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

JsonNumber read_json_number(std::string_view text) {
    JsonNumber n;
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    // The digits of an integer, while they fit 64 bits.
    std::uint64_t magnitude = 0;
    bool fits = true;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        fits = fits && !__builtin_mul_overflow(magnitude, 10, &magnitude) &&
               !__builtin_add_overflow(magnitude, digit, &magnitude);
    }
    if (p == end && fits) {
        if (!negative) {
            n.kind = JsonNumber::Kind::Unsigned;
            n.unsigned_value = magnitude;
            return n;
        }
        constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
        if (magnitude <= kMinMagnitude) {
            n.kind = JsonNumber::Kind::Integer;
            // Two's complement through unsigned arithmetic: -(2^63) has no positive twin.
            n.integer_value = static_cast<std::int64_t>(0 - magnitude);
            return n;
        }
    }
    if (const auto value = read_json_double(text)) {
        n.kind = JsonNumber::Kind::Float;
        n.float_value = *value;
    }
    return n;
}

}  // namespace tavro
