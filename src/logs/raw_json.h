#pragma once
// A strict JSON reader for log rows that reproduces the JSON writer's compact form of
// what it reads (object members in ascending byte order of their keys, duplicate keys
// resolved to the last one, strings and numbers in the writer's form): the canonical
// text of a value. It accepts what the JSON reader accepts, at any nesting depth (nesting
// costs memory in proportion to the text, never call stack), and only valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::logs {

class Rows;

// Reads rows.body() as one JSON array (white space around it allowed) into `rows`, each
// element projected onto its fields (see rows.h). False when it is no such array.
bool read_page_text(Rows& rows);
// Reads rows.body() as one row (any JSON value) into `rows`.
bool read_row_text(Rows& rows);

// One JSON document in canonical compact form (equal to dump_compact of its parse).
std::optional<std::string> canonical(std::string_view text);

// Readers of one canonical value: an integer within the signed 64-bit range; a string.
std::optional<std::int64_t> raw_i64(std::string_view value);
bool raw_is_string(std::string_view value);
// The decoded bytes of a canonical string value.
std::optional<std::string> raw_string(std::string_view value);
// Appends the decoded bytes of a canonical string value to `out`.
void append_raw_string(std::string& out, std::string_view value);

}  // namespace tavro::logs
