/*
 * Names a refused TOML value by its type and, for scalars, its value, for the manifest reader's
 * messages. float_text turns a double into plain decimal: it takes to_chars' shortest scientific
 * digits, strips the sign, the point and the exponent, then places the point again from the
 * exponent.
 */
#include "manifest/found_text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/text.h"

namespace tavro::manifest {

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form, e.g. "-1.25e+02".
    char buf[64];
    // With no precision given, to_chars produces the shortest digits that read back to the same
    // double.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool negative = !sci.empty() && sci[0] == '-';
    if (negative) sci.erase(0, 1);
    std::size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    long exponent = std::strtol(sci.c_str() + e + 1, nullptr, 10);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    // Place the decimal point: digits d1 d2 ... with the point after d1, shifted by exponent.
    long point = 1 + exponent;  // number of digits before the point
    std::string out;
    // Worked cases: 1.25e-3 gives digits "125" and point −2, so "0.00125". 8.08e+03 gives point 4,
    // so "8080", then ".0". 1.5e+00 gives point 1, so "1.5".
    if (point <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<std::size_t>(point)) + "." +
              digits.substr(static_cast<std::size_t>(point));
    }
    if (out.find('.') == std::string::npos) out += ".0";
    return negative ? "-" + out : out;
}

// Any node type not listed below, tables included, is named "map".
std::string found_text(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::integer:
            return fmt::format("integer `{}`", node.as_integer()->get());
        case toml::node_type::floating_point:
            return fmt::format("floating point `{}`", float_text(node.as_floating_point()->get()));
        case toml::node_type::boolean:
            return fmt::format("boolean `{}`", node.as_boolean()->get() ? "true" : "false");
        case toml::node_type::string:
            return "string " + quoted_debug(node.as_string()->get());
        case toml::node_type::array:
            return "sequence";
        default:
            return "map";  // tables, and date-times, which the reader sees as maps
    }
}

}  // namespace tavro::manifest
