/*
 * Turns a TomlError into report text. render_report converts the error's code-point positions to
 * byte offsets with line_start and byte_offset, cuts the source line with line_text, and draws
 * carets under the stretch. Without a usable place, the report falls back to the message and the
 * dotted key path.
 */
#include "manifest/toml_error.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/text.h"
#include "core/utf8.h"

namespace tavro::manifest {

namespace {

// Byte offset of the line (from 1) in `text`; text.size() when the text has fewer lines.
std::size_t line_start(std::string_view text, std::uint32_t line) {
    std::size_t off = 0;
    for (std::uint32_t l = 1; l < line; ++l) {
        std::size_t nl = text.find('\n', off);
        if (nl == std::string_view::npos) return text.size();
        off = nl + 1;
    }
    return off;
}

// Byte offset of a position: the line's start plus `column - 1` code points.
std::size_t byte_offset(std::string_view text, TextPos pos) {
    std::size_t off = line_start(text, pos.line);
    for (std::uint32_t c = 1; c < pos.column && off < text.size(); ++c) {
        // Each column steps one byte and then skips continuation bytes, so "é" counts as one
        // column. The walk stops only at the end of the text, so callers clamp the result to the
        // line.
        ++off;
        while (off < text.size() && is_utf8_continuation(static_cast<unsigned char>(text[off])))
            ++off;
    }
    return off;
}

std::string_view line_text(std::string_view text, std::uint32_t line) {
    std::size_t start = line_start(text, line);
    // A line past the end of the text shows as empty.
    if (start >= text.size()) return {};
    std::size_t nl = text.find('\n', start);
    return text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
}

}  // namespace

std::string render_report(const TomlError& error, std::string_view text) {
    std::string out;
    // A line of 0 counts as no place.
    if (error.place && error.place->begin.line > 0) {
        const TextSpan& span = *error.place;
        std::uint32_t line = span.begin.line;
        std::size_t column = span.begin.column > 0 ? span.begin.column - 1 : 0;  // from 0
        std::string_view content = line_text(text, line);
        // One caret per code point of the stretch, cut at the end of the shown line.
        const std::size_t line_end = line_start(text, line) + content.size();
        const std::size_t begin = std::min(byte_offset(text, span.begin), line_end);
        // An end line of 0 means the span has no end, so the stretch has zero width.
        std::size_t end = span.end.line > 0 ? byte_offset(text, span.end) : begin;
        end = std::clamp(end, begin, line_end);
        const std::size_t highlight = char_count(text.substr(begin, end - begin));

        std::string gutter(fmt::formatted_size("{}", line) + 1, ' ');
        out += fmt::format("TOML parse error at line {}, column {}\n", line, column + 1);
        out += gutter + "|\n";
        out += fmt::format("{} | {}\n", line, content);
        out += gutter + "|" + std::string(column + 1, ' ');
        // Even an empty stretch gets one caret.
        out += std::string(highlight > 1 ? highlight : 1, '^');
        out += '\n';
        out += error.message + '\n';
        return out;
    }
    out += error.message + '\n';
    if (!error.keys.empty()) {
        std::string path;
        for (const auto& k : error.keys) {
            if (!path.empty()) path += '.';
            path += k;
        }
        out += "in `" + path + "`\n";
    }
    return out;
}

}  // namespace tavro::manifest
