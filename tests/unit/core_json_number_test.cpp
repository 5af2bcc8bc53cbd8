// The number reader gives what the JSON library's reader gives for every number text: the
// same kind, the same value (a double to its last bit and its sign), and an overflow where
// the library refuses the number.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/json_number.h"
#include "harness/json_library.h"

namespace tavro {
namespace {

void expect_read_as_the_library(const std::string& text) {
    SCOPED_TRACE(text);
    const JsonNumber n = read_json_number(text);
    const test::LibraryReading library = test::library_parse(text);
    if (!library.document) {
        EXPECT_EQ(library.error, "number overflow parsing '" + text + "'");
        EXPECT_EQ(n.kind, JsonNumber::Kind::Overflow);
        EXPECT_EQ(read_json_double(text), std::nullopt);
        return;
    }
    const Json& value = *library.document;
    if (value.is_number_unsigned()) {
        ASSERT_EQ(n.kind, JsonNumber::Kind::Unsigned);
        EXPECT_EQ(n.unsigned_value, value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        ASSERT_EQ(n.kind, JsonNumber::Kind::Integer);
        EXPECT_EQ(n.integer_value, value.get<std::int64_t>());
    } else {
        ASSERT_EQ(n.kind, JsonNumber::Kind::Float);
        const double expected = value.get<double>();
        EXPECT_EQ(n.float_value, expected);
        EXPECT_EQ(std::signbit(n.float_value), std::signbit(expected));
        EXPECT_EQ(read_json_double(text), expected);
    }
}

TEST(JsonNumber, ReadsAsTheLibraryReads) {
    const std::vector<std::string> edges = {
        "0",
        "-0",
        "-0.0",
        "0e0",
        "7",
        "-7",
        "18446744073709551615",
        "18446744073709551616",
        "99999999999999999999",
        "184467440737095516150",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775807",
        "-9223372036854775808",
        "-9223372036854775809",
        "-18446744073709551616",
        "123456789012345678901234567890",
        "0.1",
        "1.5e3",
        "1E+2",
        "1e-7",
        "6.02e23",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "1e309",
        "-1e999",
        "4.9e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "1e-400",
        "-1e-400",
        "2.2250738585072011e-308",
        "0.30000000000000004",
        "9007199254740993",
        "9007199254740993.0",
        "1" + std::string(400, '0'),
        "0." + std::string(400, '0') + "1",
        "1." + std::string(800, '9') + "e-5",
    };
    for (const std::string& text : edges) expect_read_as_the_library(text);

    // Numbers of random spelling: long mantissas, fractions and exponents of either sign.
    std::mt19937_64 random(28);
    auto digits = [&](std::size_t n, bool leading) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            const auto low = (i == 0 && leading) ? 1u : 0u;
            s += static_cast<char>('0' + low + random() % (10 - low));
        }
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const std::size_t whole = 1 + random() % 24;
        text += whole == 1 ? digits(1, false) : digits(whole, true);
        if (random() % 2) text += "." + digits(1 + random() % 20, false);
        if (random() % 2) {
            text += random() % 2 ? "e" : "E";
            if (const auto sign = random() % 3; sign < 2) text += sign ? "+" : "-";
            text += digits(1 + random() % 3, false);
        }
        expect_read_as_the_library(text);
    }
}

}  // namespace
}  // namespace tavro
