/*
 * Converts between log instants (int64 nanoseconds) and proleptic Gregorian UTC dates, formats
 * instants as RFC 3339 and HH:MM:SS, and parses user time specs. The date math counts 400-year
 * eras of 146,097 days, with years shifted to start in March so that a leap day falls at the end
 * of its year. Parsers report failure as nullopt or as error text. Arithmetic on values that come
 * from input goes through wrap_*, so overflow wraps instead of being undefined. parse_time tries
 * RFC 3339, then raw nanoseconds, then a duration back from now; clock_or_duration checks for
 * HH:MM before those.
 */
#include "logs/time.h"

#include <fmt/format.h>

#include "core/number.h"
#include "core/text.h"
#include "core/utf8.h"

namespace tavro::logs {

namespace {

constexpr std::int64_t kNanos = 1'000'000'000;
constexpr std::int64_t kDayNanos = 86'400 * kNanos;

// Division rounded towards minus infinity and the matching non-negative remainder
// (for a positive divisor); neither can overflow.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // C++ division truncates towards zero, so it is corrected down. For example, floor_div(-1,
    // 1e9) is -1, not 0, so the instant 1 ns before the epoch falls on 1969-12-31.
    std::int64_t q = a / b;
    if (a % b < 0) --q;
    return q;
}
std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
    // For example, floor_mod(-1, 86,400) is 86,399.
    std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A signed decimal integer filling all of `s`: an optional sign, then only digits.
std::optional<std::int64_t> fixed_field(std::string_view s) {
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    // A lone sign is rejected. Callers pass two- or four-character fields only.
    if (s.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (!is_digit(c)) return std::nullopt;
        v = v * 10 + (c - '0');  // at most four digits here
    }
    return neg ? -v : v;
}

}  // namespace

// January and February count as the last months of the previous year. Worked case 1970-01-01: y
// becomes 1969, era=4, yoe=369, mp=10, doy=306, doe=134,774+306=135,080, and
// 4×146,097+135,080−719,468=0.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
    if (m <= 2) y = wrap_sub(y, 1);
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = floor_mod(y, 400);
    // floor_mod keeps any month in 0..11 with March as 0; for example, March gives (3+9) mod 12 =
    // 0 and February gives 11.
    const std::int64_t mp = floor_mod(floor_mod(m, 12) + 9, 12);
    const std::int64_t doy = wrap_add((153 * mp + 2) / 5, wrap_sub(d, 1));
    const std::int64_t doe = wrap_add(yoe * 365 + yoe / 4 - yoe / 100, doy);
    return wrap_sub(wrap_add(wrap_mul(era, 146'097), doe), 719'468);
}

// The inverse of days_from_civil. Adding 719,468 makes day 0 fall on 0000-03-01, and the yoe
// expression removes the leap days inside the era before dividing by 365.
Civil civil_from_ns(std::int64_t ns) {
    const std::int64_t secs = floor_div(ns, kNanos);
    const std::int64_t days = floor_div(secs, 86'400);
    // Because days is floored, the second of the day is always in 0..86,399, even for negative
    // instants.
    const std::int64_t sod = secs - days * 86'400;
    const std::int64_t z = days + 719'468;
    const std::int64_t era = floor_div(z, 146'097);
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
    std::int64_t year = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // The computed year starts in March, so January and February belong to the next calendar year.
    if (month <= 2) ++year;
    return {year, month, day, sod / 3'600, (sod % 3'600) / 60, sod % 60};
}

namespace {

// Writes exactly two digits; v must be within 0..99.
char* put2(char* p, std::int64_t v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

}  // namespace

void append_rfc3339(std::string& out, std::int64_t ns) {
    // A 64-bit instant lies between the years 1677 and 2262: four digits always.
    const Civil c = civil_from_ns(ns);
    char date[11];
    // The year goes out in two halves to give four digits; date holds exactly "YYYY-MM-DDT".
    char* p = put2(date, c.year / 100);
    p = put2(p, c.year % 100);
    *p++ = '-';
    p = put2(p, c.month);
    *p++ = '-';
    p = put2(p, c.day);
    *p++ = 'T';
    out.append(date, static_cast<std::size_t>(p - date));
    append_hms(out, ns);
    // floor_mod matches the floored seconds. For example, -1 ns formats as
    // 1969-12-31T23:59:59.999Z.
    const std::int64_t millis = floor_mod(ns, kNanos) / 1'000'000;
    // Five bytes with no terminator, appended by size.
    char frac[5] = {'.', static_cast<char>('0' + millis / 100), 0, 0, 'Z'};
    put2(frac + 2, millis % 100);
    out.append(frac, sizeof frac);
}

std::string rfc3339(std::int64_t ns) {
    std::string out;
    append_rfc3339(out, ns);
    return out;
}

void append_hms(std::string& out, std::int64_t ns) {
    const std::int64_t sod = floor_mod(floor_div(ns, kNanos), 86'400);
    char buf[8];
    char* p = put2(buf, sod / 3'600);
    *p++ = ':';
    p = put2(p, (sod % 3'600) / 60);
    *p++ = ':';
    p = put2(p, sod % 60);
    out.append(buf, static_cast<std::size_t>(p - buf));
}

std::string hms(std::int64_t ns) {
    std::string out;
    append_hms(out, ns);
    return out;
}

std::optional<std::int64_t> parse_rfc3339(std::string_view s) {
    // 19 is the length of "YYYY-MM-DDTHH:MM:SS"; the separators are checked at their fixed
    // positions.
    if (s.size() < 19) return std::nullopt;
    if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' ||
        s[16] != ':') {
        return std::nullopt;
    }
    auto year = fixed_field(s.substr(0, 4));
    auto month = fixed_field(s.substr(5, 2));
    auto day = fixed_field(s.substr(8, 2));
    auto hour = fixed_field(s.substr(11, 2));
    auto minute = fixed_field(s.substr(14, 2));
    auto second = fixed_field(s.substr(17, 2));
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // Second 60 is admitted for a leap second and simply carries into the next minute in the sum
    // below.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
        *second > 60) {
        return std::nullopt;
    }

    std::size_t pos = 19;
    std::int64_t frac = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        std::size_t start = pos;
        while (pos < s.size() && is_digit(s[pos])) ++pos;
        if (pos == start) return std::nullopt;
        // At most nine digits are kept (nanoseconds). Extra digits are truncated, and shorter
        // fractions are scaled up: ".5" gives 500,000,000.
        int kept = 0;
        for (std::size_t i = start; i < pos && kept < 9; ++i, ++kept)
            frac = frac * 10 + (s[i] - '0');
        for (; kept < 9; ++kept) frac *= 10;
    }

    std::int64_t offset = 0;
    if (pos < s.size()) {
        const char z = s[pos];
        if (z == '+' || z == '-') {
            std::string_view zone = s.substr(pos);
            if (zone.size() < 5) return std::nullopt;
            std::optional<std::int64_t> oh, om;
            // The colon at index 3 tells "+HH:MM" from "+HHMM".
            if (zone.size() >= 6 && zone[3] == ':') {
                oh = fixed_field(zone.substr(1, 2));
                om = fixed_field(zone.substr(4, 2));
            } else {
                oh = fixed_field(zone.substr(1, 2));
                om = fixed_field(zone.substr(3, 2));
            }
            if (!oh || !om) return std::nullopt;
            const std::int64_t secs = *oh * 3'600 + *om * 60;
            // A zone ahead of UTC is subtracted: "+05:30" gives an offset of −19,800 s.
            offset = z == '+' ? -secs : secs;
        } else if (z != 'Z' && z != 'z') {
            return std::nullopt;
        }
    }

    std::int64_t secs = wrap_mul(days_from_civil(*year, *month, *day), 86'400);
    secs = wrap_add(secs, *hour * 3'600 + *minute * 60 + *second + offset);
    return wrap_add(wrap_mul(secs, kNanos), frac);
}

Expected<std::int64_t, std::string> parse_time(std::string_view spec, std::int64_t now_ns) {
    const std::string_view t = trim(spec);
    if (t.empty()) return Unexpected(std::string("empty time spec"));
    if (auto ts = parse_rfc3339(t)) return *ts;

    // Only a digit string longer than 10 characters counts as raw nanoseconds. Shorter numbers
    // fall through to the duration branch, where a digit is taken as the unit.
    bool all_digits = t.size() > 10;
    for (char c : t) all_digits = all_digits && is_digit(c);
    if (all_digits) {
        auto v = parse_i64(t);
        if (!v) return Unexpected(std::string("number too large to fit in target type"));
        return *v;
    }

    // The unit is the last character (a whole UTF-8 sequence), the amount all before it.
    std::size_t unit_at = t.size() - 1;
    while (unit_at > 0 && is_utf8_continuation(static_cast<unsigned char>(t[unit_at]))) --unit_at;
    const std::string_view unit = t.substr(unit_at);
    // For example, "90m" gives an amount of 90 and per=60, so the result is now_ns − 5,400×10⁹.
    auto amount = parse_i64(t.substr(0, unit_at));
    if (!amount) return Unexpected(fmt::format("not a duration or timestamp: '{}'", spec));
    std::int64_t per = 0;
    if (unit == "s")
        per = 1;
    else if (unit == "m")
        per = 60;
    else if (unit == "h")
        per = 3'600;
    else if (unit == "d")
        per = 86'400;
    else
        return Unexpected(fmt::format("unknown duration unit '{}' (use s/m/h/d)", unit));
    return wrap_sub(now_ns, wrap_mul(wrap_mul(*amount, per), kNanos));
}

Expected<std::int64_t, std::string> clock_or_duration(std::string_view spec, std::int64_t now_ns) {
    // Exactly five characters, digits around a colon at index 2.
    if (spec.size() == 5 && spec[2] == ':' && is_digit(spec[0]) && is_digit(spec[1]) &&
        is_digit(spec[3]) && is_digit(spec[4])) {
        const std::int64_t h = (spec[0] - '0') * 10 + (spec[1] - '0');
        const std::int64_t m = (spec[3] - '0') * 10 + (spec[4] - '0');
        if (h > 23 || m > 59) return Unexpected(fmt::format("not a time of day: '{}'", spec));
        // Midnight UTC of now's day. For example, "09:30" gives midnight plus 34,200 s, even when
        // that is later than now.
        const std::int64_t day_start = wrap_sub(now_ns, floor_mod(now_ns, kDayNanos));
        return wrap_add(day_start, (h * 3'600 + m * 60) * kNanos);
    }
    return parse_time(spec, now_ns);
}

}  // namespace tavro::logs
