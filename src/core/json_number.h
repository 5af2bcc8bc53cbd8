#pragma once
// The value of a number of JSON text, as the JSON library reads it: an integer spelt without
// fraction or exponent is an unsigned or signed 64-bit integer while it fits, anything else
// the nearest double. Both JSON readers of the program (documents and log rows) read their
// numbers here, so that they agree with the library and with each other.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavro {

struct JsonNumber {
    enum class Kind {
        Unsigned,  // a non-negative integer within 64 bits: `unsigned_value`
        Integer,   // a negative integer within 64 bits ("-0" too): `integer_value`
        Float,     // any other number: `float_value`
        Overflow,  // beyond the range of a double (the library's "number overflow")
    };
    Kind kind = Kind::Overflow;
    std::uint64_t unsigned_value = 0;
    std::int64_t integer_value = 0;
    double float_value = 0;
};

// The value of `text`, which must be a number by the grammar of JSON ("-0", "12", "1.5e-3";
// not "+1", "01", ".5", "1."). A float is rounded as the C library's strtod rounds it; one too
// small for a double is zero or a subnormal, one too large an Overflow.
JsonNumber read_json_number(std::string_view text);

// The nearest double to `text` (a number by the grammar of JSON), or nothing when it is
// beyond the range of a double.
std::optional<double> read_json_double(std::string_view text);

}  // namespace tavro
