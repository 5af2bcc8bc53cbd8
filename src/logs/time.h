#pragma once
// Log instants: signed 64-bit nanoseconds since 1970-01-01T00:00:00Z, always UTC, every
// day exactly 86,400 seconds. Pure functions: the caller passes the current time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro::logs {

struct Civil {
    std::int64_t year, month, day, hour, minute, second;
    bool operator==(const Civil&) const = default;
};

// A --since/--until/--context text: an RFC 3339 instant, raw nanoseconds (more than 10
// digits), or an amount with s/m/h/d counted back from `now_ns`. Errors are plain texts.
Expected<std::int64_t, std::string> parse_time(std::string_view spec, std::int64_t now_ns);

// "HH:MM" of the current UTC day, else parse_time.
Expected<std::int64_t, std::string> clock_or_duration(std::string_view spec, std::int64_t now_ns);

// YYYY-MM-DD(T| )HH:MM:SS[.fraction][Z|z|+HH:MM|+HHMM|-...]; nothing for anything else.
std::optional<std::int64_t> parse_rfc3339(std::string_view s);

// Days since 1970-01-01 of a proleptic Gregorian date (wrapping, never undefined).
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d);
Civil civil_from_ns(std::int64_t ns);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" (milliseconds truncated) and "HH:MM:SS", both UTC.
std::string rfc3339(std::int64_t ns);
std::string hms(std::int64_t ns);
// Append rfc3339(ns) and hms(ns) to `out` without a temporary.
void append_rfc3339(std::string& out, std::int64_t ns);
void append_hms(std::string& out, std::int64_t ns);

// Two's-complement wrapping arithmetic, done through unsigned integers.
inline std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
inline std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

}  // namespace tavro::logs
