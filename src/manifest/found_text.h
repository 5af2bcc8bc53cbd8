#pragma once
// How the reader names a value it refuses: "integer `5`", "floating point `8080.0`",
// "boolean `true`", "string \"x\"", "sequence" or "map".
#include <toml++/toml.h>

#include <string>

namespace tavro::manifest {

std::string found_text(const toml::node& node);

// A float as the reader's messages show it: the shortest digits that read back, never in
// exponent form, with ".0" added when there is no decimal point ("NaN", "inf", "-inf").
std::string float_text(double value);

}  // namespace tavro::manifest
