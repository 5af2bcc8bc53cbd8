/*
 * Checks parse_time, which turns a spec into nanoseconds since the Unix epoch against a given now.
 * It reads calendar timestamps with an optional fraction and zone, bare nanosecond counts, and
 * durations counted back from now. Refusals are matched word for word, parse_rfc3339 and
 * clock_or_duration are probed at their edges, and the rendering and calendar helpers are checked
 * by round trip. The last group feeds std::int64_t extremes to every entry point, where results
 * wrap modulo 2^64.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "logs/time.h"

namespace tavro::logs {
namespace {

// Nanoseconds per second; instants are signed nanosecond counts from 1970-01-01T00:00:00Z, as the
// rendering checks below show.
constexpr std::int64_t kS = 1'000'000'000;
// 2024-05-01T12:00:00Z
constexpr std::int64_t kNoon = 1'714'564'800 * kS;
// A "now" of 2024-05-01T08:00:00Z.
constexpr std::int64_t kNow = kNoon - 4 * 3'600 * kS;

// Gives "<ok>" for a success, so a message comparison fails readably instead of asking a success
// for its error.
std::string err(const Expected<std::int64_t, std::string>& r) {
    return r.ok() ? "<ok>" : r.error();
}

// Only durations depend on kNow. In the timestamps, 14:00 at +02:00 is 12:00 UTC, and
// ".1234567899" keeps nine digits, 123'456'789 ns, without rounding. Second 60 lands a minute
// after kNoon, 31 February 2023 runs three days past the 28th into 3 March, and hour -1 is kNoon -
// 13 h. A positive duration reaches back from now, so "15m" is kNow - 900 s and "-15m" lies ahead.
TEST(LogTime, AcceptedForms) {
    struct Case {
        const char* spec;
        std::int64_t want;
    } cases[] = {
        {"2024-05-01T12:00:00Z", kNoon},
        {"2024-05-01 12:00:00Z", kNoon},
        {"2024-05-01T12:00:00", kNoon},
        {"2024-05-01T12:00:00z", kNoon},
        {"2024-05-01T12:00:00Zjunk", kNoon},
        {"2024-05-01T14:00:00+02:00", kNoon},
        {"2024-05-01T14:00:00+0200", kNoon},
        {"2024-05-01T10:00:00-02:00", kNoon},
        {"2024-05-01T12:00:00.5Z", kNoon + 500'000'000},
        {"2024-05-01T12:00:00.1234567899Z", kNoon + 123'456'789},
        {"2024-05-01T12:00:60Z", kNoon + 60 * kS},
        {"2023-02-31T00:00:00Z", 1'677'801'600 * kS},  // = 2023-03-03
        {"+999-01-01T00:00:00Z", wrap_mul(days_from_civil(999, 1, 1) * 86'400, kS)},
        {"2024-05-01T-1:00:00Z", kNoon - 13 * 3'600 * kS},
        {"1700000000123456789", 1'700'000'000'123'456'789},
        {"15m", kNow - 900 * kS},
        {"  15m  ", kNow - 900 * kS},
        {"-15m", kNow + 900 * kS},
        {"+2h", kNow - 7'200 * kS},
        {"0s", kNow},
        {"7d", kNow - 7 * 86'400 * kS},
    };
    for (const auto& c : cases) {
        auto r = parse_time(c.spec, kNow);
        ASSERT_TRUE(r.ok()) << c.spec << ": " << err(r);
        EXPECT_EQ(*r, c.want) << c.spec;
    }
    // Out-of-range days are normalised, not refused: both specs give the same instant.
    EXPECT_EQ(*parse_time("2023-02-31T00:00:00Z", 0), *parse_time("2023-03-03T00:00:00Z", 0));
}

// An integer beyond std::int64_t has its own message, while an oversized duration amount gets the
// generic one. The character after the digits is taken as the unit, so "1700000000" names '0' and
// "5€" names the whole euro sign. Hour 24, minute 60, month 13 and day 0 are refused, though hour
// -1 and second 60 pass. 'T' must be upper case, though a lower-case 'z' passes.
TEST(LogTime, RejectedFormsWithExactMessages) {
    struct Case {
        const char* spec;
        const char* message;
    } cases[] = {
        {"", "empty time spec"},
        {" \t\u00a0", "empty time spec"},
        {"99999999999999999999", "number too large to fit in target type"},
        {"1700000000", "unknown duration unit '0' (use s/m/h/d)"},
        {"15M", "unknown duration unit 'M' (use s/m/h/d)"},
        {"5€", "unknown duration unit '€' (use s/m/h/d)"},
        {"x€", "not a duration or timestamp: 'x€'"},
        {"m", "not a duration or timestamp: 'm'"},
        {"-m", "not a duration or timestamp: '-m'"},
        {"  abc  ", "not a duration or timestamp: '  abc  '"},
        {"99999999999999999999s", "not a duration or timestamp: '99999999999999999999s'"},
        {"2024-05-01T14:00:00+02", "not a duration or timestamp: '2024-05-01T14:00:00+02'"},
        {"2024-05-01T14:00:00+2:0", "not a duration or timestamp: '2024-05-01T14:00:00+2:0'"},
        {"2024-05-01T12:00:00.Z", "not a duration or timestamp: '2024-05-01T12:00:00.Z'"},
        {"2024-05-01T24:00:00Z", "not a duration or timestamp: '2024-05-01T24:00:00Z'"},
        {"2024-05-01T12:60:00Z", "not a duration or timestamp: '2024-05-01T12:60:00Z'"},
        {"2024-13-01T12:00:00Z", "not a duration or timestamp: '2024-13-01T12:00:00Z'"},
        {"2024-05-00T12:00:00Z", "not a duration or timestamp: '2024-05-00T12:00:00Z'"},
        {"2024-05-01T12.00:00Z", "not a duration or timestamp: '2024-05-01T12.00:00Z'"},
        {"2024-05-01t12:00:00Z", "not a duration or timestamp: '2024-05-01t12:00:00Z'"},
        {"2024-05-01T12:00:00 Z", "not a duration or timestamp: '2024-05-01T12:00:00 Z'"},
    };
    for (const auto& c : cases) EXPECT_EQ(err(parse_time(c.spec, kNow)), c.message) << c.spec;
}

// Seconds need two digits and a zone must be complete and numeric, but text after a full zone is
// ignored.
TEST(LogTime, Rfc3339ParserEdges) {
    EXPECT_FALSE(parse_rfc3339("2024-05-01T12:00:0"));
    EXPECT_FALSE(parse_rfc3339("2024-05-01T12:00:00+02:"));  // a zone of four bytes
    EXPECT_TRUE(parse_rfc3339("2024-05-01T12:00:00+02:00junk"));
    EXPECT_FALSE(parse_rfc3339("2024-05-01T12:00:00+0x:00"));
}

TEST(LogTime, ClockOrDuration) {
    // 09:30 is on the current UTC day even when it lies after now (08:00).
    EXPECT_EQ(*clock_or_duration("09:30", kNow), kNoon - 150 * 60 * kS);
    EXPECT_EQ(*clock_or_duration("00:00", kNow), kNoon - 12 * 3'600 * kS);
    EXPECT_EQ(err(clock_or_duration("24:00", kNow)), "not a time of day: '24:00'");
    EXPECT_EQ(err(clock_or_duration("12:60", kNow)), "not a time of day: '12:60'");
    // Out-of-range HH:MM has its own message, but a one-digit hour is no clock at all, so the spec
    // goes to the general parser and gets its message.
    EXPECT_EQ(err(clock_or_duration("9:30", kNow)), "not a duration or timestamp: '9:30'");
    EXPECT_EQ(*clock_or_duration("15m", kNow), kNow - 900 * kS);
    // Before the epoch the day still starts at midnight UTC.
    EXPECT_EQ(*clock_or_duration("23:59", -1), -60 * kS);
}

// Rendering floors to the millisecond, so one nanosecond before the epoch shows as 23:59:59.999 of
// the day before; hms floors the same way. days_from_civil counts days from 1970-01-01 and accepts
// year -1.
TEST(LogTime, RenderingAndCalendar) {
    EXPECT_EQ(rfc3339(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(rfc3339(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(hms(-1), "23:59:59");
    EXPECT_EQ(rfc3339(1'700'000'000'123'456'789), "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(rfc3339(std::numeric_limits<std::int64_t>::min()), "1677-09-21T00:12:43.145Z");
    EXPECT_EQ(rfc3339(std::numeric_limits<std::int64_t>::max()), "2262-04-11T23:47:16.854Z");
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11'017);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    EXPECT_EQ(days_from_civil(-1, 12, 31), -719'529);
    EXPECT_EQ((civil_from_ns(951'782'400 * kS)), (Civil{2000, 2, 29, 0, 0, 0}));
    // Round trip over every day of a wide span, leap years and century rules included.
    for (std::int64_t d = -106'000; d <= 106'000; d += 7) {
        // Seven-day steps over ±106'000 days, each at 01:01:01 (3'661 s); the date must map back
        // to d and the time of day must survive unchanged.
        Civil c = civil_from_ns(d * 86'400 * kS + 3'661 * kS);
        ASSERT_EQ(days_from_civil(c.year, c.month, c.day), d);
        ASSERT_EQ(c.hour * 3'600 + c.minute * 60 + c.second, 3'661);
    }
}

TEST(LogTime, ExtremesWrapWithoutUndefinedBehaviour) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    const auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(*parse_time("9223372036854775807", 0), max);
    EXPECT_EQ(err(parse_time("9223372036854775808", 0)), "number too large to fit in target type");
    // Amounts at the edge of the range wrap instead of overflowing.
    EXPECT_EQ(*parse_time("-9223372036854775808s", 0), 0);  // min * 1e9 wraps to 0
    // A positive duration subtracts from now: min - 1'000'000'000 wraps to max - 999'999'999,
    // since min - 1 is already max.
    EXPECT_EQ(*parse_time("1s", min), max - 999'999'999);
    EXPECT_TRUE(parse_time("9223372036854775807d", max).ok());
    // Fields beyond their usual ranges, such as a 99:99 zone or negative clock fields, still give
    // a value.
    EXPECT_TRUE(parse_rfc3339("9999-12-31T23:59:60-99:99").has_value());
    EXPECT_TRUE(parse_rfc3339("-999-01-01T-9:-9:-9+99:99").has_value());
    (void)days_from_civil(max, 1, max);
    (void)days_from_civil(min, min, min);
    EXPECT_EQ(*clock_or_duration("23:59", max),
              wrap_add(max - (max % (86'400 * kS)), (23 * 3'600 + 59 * 60) * kS));
    // The start of the day before the earliest instant lies outside the range: it wraps.
    const std::int64_t min_day_start = wrap_sub(min, 763'145'224'192);
    // The UTC day of min starts below the range, so 00:00 gives the wrapped start and 23:59 counts
    // on from that same wrapped start.
    EXPECT_EQ(*clock_or_duration("00:00", min), min_day_start);
    EXPECT_EQ(*clock_or_duration("23:59", min),
              wrap_add(min_day_start, (23 * 3'600 + 59 * 60) * kS));
}

}  // namespace
}  // namespace tavro::logs
