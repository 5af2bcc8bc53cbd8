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

#include "logs/field.h"

namespace tavro::logs {

// What the reader hands on as it reads: each row, and of each row the members whose key
// names a field, each as where its canonical text lies: in the text read, when the text
// already holds it in that form, else in the side buffer the reader appends it to. A key
// may come more than once in a row: the last one counts.
class RowSink {
  public:
    virtual void begin_row() = 0;
    virtual void field_in_body(Field f, std::size_t offset, std::size_t length) = 0;
    virtual void field_in_side(Field f, std::size_t offset, std::size_t length) = 0;
    virtual void end_row() = 0;

  protected:
    ~RowSink() = default;
};

// Reads `text` as one JSON array, each element a row; a byte order mark may open the text,
// and white space may stand around the array. False when it is no such array; the rows
// handed on until then are the caller's to drop.
bool read_page_text(std::string_view text, std::string& side, RowSink& sink);
// Reads `text` as one row (any JSON value: one that is no object has no fields), the same
// way.
bool read_row_text(std::string_view text, std::string& side, RowSink& sink);

// Readers of one canonical value: an integer within the signed 64-bit range; a string.
std::optional<std::int64_t> raw_i64(std::string_view value);
bool raw_is_string(std::string_view value);
// The decoded bytes of a canonical string value.
std::optional<std::string> raw_string(std::string_view value);
// Appends the decoded bytes of a canonical string value to `out`.
void append_raw_string(std::string& out, std::string_view value);

}  // namespace tavro::logs
