// The log time texts: the --since/--until/--context readers on any bytes, and the
// renderers, which must read back as the instant they show.
// Input: 8 bytes of "now" (nanoseconds, little-endian), then the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "logs/time.h"

namespace {

using namespace tavro::logs;

constexpr std::int64_t kNanos = 1'000'000'000;
constexpr std::int64_t kMilli = 1'000'000;

std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

bool leap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::int64_t days_in_month(std::int64_t y, std::int64_t m) {
    static constexpr std::int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Every instant renders as a calendar date and time that maps back to it.
void check_render(std::int64_t ns) {
    const Civil c = civil_from_ns(ns);
    FUZZ_CHECK(c.month >= 1 && c.month <= 12);
    FUZZ_CHECK(c.day >= 1 && c.day <= days_in_month(c.year, c.month));
    FUZZ_CHECK(c.hour >= 0 && c.hour < 24 && c.minute >= 0 && c.minute < 60);
    FUZZ_CHECK(c.second >= 0 && c.second < 60);
    const std::int64_t secs = ns / kNanos - (ns % kNanos < 0 ? 1 : 0);
    FUZZ_CHECK(days_from_civil(c.year, c.month, c.day) * 86'400 + c.hour * 3'600 + c.minute * 60 +
                   c.second ==
               secs);

    const std::string text = rfc3339(ns);
    std::string appended = "x";
    append_rfc3339(appended, ns);
    FUZZ_CHECK(appended == "x" + text);
    const std::string clock = hms(ns);
    FUZZ_CHECK(clock.size() == 8);
    if (c.year >= 0 && c.year <= 9999) {
        FUZZ_CHECK(text.size() == 24 && text.ends_with('Z'));
        FUZZ_CHECK(text.substr(11, 8) == clock);
        // Milliseconds are truncated towards the past.
        const auto back = parse_rfc3339(text);
        FUZZ_CHECK(back && *back == wrap_sub(ns, floor_mod(ns, kMilli)));
    }
}

void check_parsers(std::string_view text, std::int64_t now) {
    const auto instant = parse_rfc3339(text);
    const auto spec = parse_time(text, now);
    const auto clock = clock_or_duration(text, now);
    if (!spec) FUZZ_CHECK(!spec.error().empty());
    if (!clock) FUZZ_CHECK(!clock.error().empty());
    if (instant) {
        FUZZ_CHECK(spec && *spec == *instant);
        check_render(*instant);
    }
    // A time of day is today's, in UTC.
    if (text.size() == 5 && text[2] == ':' && digits(text.substr(0, 2)) && digits(text.substr(3))) {
        // The day may start before the first representable instant: the sum wraps.
        const std::int64_t day = wrap_sub(now, floor_mod(now, 86'400 * kNanos));
        if (clock) {
            const std::int64_t into_day = wrap_sub(*clock, day);
            FUZZ_CHECK(into_day >= 0 && into_day < 86'400 * kNanos);
            if (day <= now && *clock >= day) FUZZ_CHECK(hms(*clock) == std::string(text) + ":00");
        }
    } else if (spec) {
        FUZZ_CHECK(clock && *clock == *spec);
    } else {
        FUZZ_CHECK(!clock);
    }
    // A canonical whole-second UTC instant on a real calendar day renders as itself (in the
    // years where the instant does not wrap).
    if (instant && text.size() == 20 && text[10] == 'T' && text[19] == 'Z' &&
        digits(text.substr(0, 4)) && digits(text.substr(5, 2)) && digits(text.substr(8, 2)) &&
        digits(text.substr(11, 2)) && digits(text.substr(14, 2)) && digits(text.substr(17, 2))) {
        auto field = [&](std::size_t at, std::size_t len) {
            std::int64_t v = 0;
            for (char c : text.substr(at, len)) v = v * 10 + (c - '0');
            return v;
        };
        const std::int64_t year = field(0, 4);
        if (year > 1677 && year < 2262 && field(8, 2) <= days_in_month(year, field(5, 2)) &&
            field(17, 2) < 60) {
            FUZZ_CHECK(rfc3339(*instant) == std::string(text.substr(0, 19)) + ".000Z");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::uint64_t raw = 0;
    for (int i = 7; i >= 0; --i) raw = raw << 8 | data[i];
    const auto now = static_cast<std::int64_t>(raw);
    const std::string_view text(reinterpret_cast<const char*>(data) + 8, size - 8);

    check_render(now);
    check_parsers(text, now);
    return 0;
}
