#pragma once
// An error of the manifest reader and its rendering as a report with the source line
// and carets under the offending stretch.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::manifest {

// A position in the text: line and column counted from 1, columns in code points.
struct TextPos {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

// The stretch of text an error points at; `end` is exclusive.
struct TextSpan {
    TextPos begin;
    TextPos end;
};

struct TomlError {
    std::string message;
    std::optional<TextSpan> place;
    std::vector<std::string> keys;  // path to the value, outermost first
};

// The report: with a place, the header line, the gutter, the numbered source line and
// the caret line; then the message; without a place but with keys, a last "in `a.b`"
// line. Every line ends with '\n'.
std::string render_report(const TomlError& error, std::string_view text);

}  // namespace tavro::manifest
