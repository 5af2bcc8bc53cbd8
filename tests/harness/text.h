#pragma once
// Reading what a program printed: lines, and lines of JSON.
#include <string>
#include <vector>

#include "core/json.h"

namespace tavro::test {

// The lines of `text` without their line feeds; a last line without one counts too.
std::vector<std::string> split_lines(const std::string& text);
// Each line parsed as JSON; a line that is not JSON becomes the string "not JSON: LINE".
std::vector<Json> json_lines(const std::string& text);
// The last line of `text`, without its line feed ("" for no text).
std::string last_line(const std::string& text);

}  // namespace tavro::test
