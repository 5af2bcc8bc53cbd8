#pragma once
// A strict JSON reader for log rows, and a writer of the JSON writer's compact form of
// what it reads (object members in ascending byte order of their keys, duplicate keys
// resolved to the last one, strings and numbers in the writer's form): the canonical
// text of a value. It accepts what the JSON reader accepts, at any nesting depth (nesting
// costs memory in proportion to the text, never call stack), reading the text as text: in
// a string, bytes that are no UTF-8 stand for U+FFFD (each longest run that could start a
// character), as the JSON reader reads them once they are replaced; anywhere else they
// make the text no JSON.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "logs/field.h"

namespace tavro::logs {

// What a reading keeps of the fields of a row: every value, or only the scalars (an
// object or array is then read and passed over, and the row counts as without that field).
enum class Keep { All, Scalars };

// What the reader hands on as it reads: each row, and of each row the members whose key
// names a field, each as where its text lies. Its canonical text, mostly: in the text
// read, when the text already holds it in that form, else in the side buffer the reader
// appends it to. An object or array of more than 64 KiB that is not canonical as it stands,
// or whose canonical text would be longer than its text, is handed on as it stands in the
// text read, from its opening bracket to its closing one ("as written"): a CanonicalWriter
// makes its canonical text when something writes it. So is a string holding bytes that
// are no UTF-8 (each stands for U+FFFD, three bytes): append_decoded() decodes it. A key
// may come more than once in a row: the last one counts, and with Keep::Scalars a last
// one whose value is an object or array is handed on as field_dropped().
class RowSink {
  public:
    virtual void begin_row() = 0;
    virtual void field_in_body(Field f, std::size_t offset, std::size_t length) = 0;
    virtual void field_in_side(Field f, std::size_t offset, std::size_t length) = 0;
    virtual void field_as_written(Field f, std::size_t offset, std::size_t length) = 0;
    virtual void field_dropped(Field f) = 0;
    virtual void end_row() = 0;

  protected:
    ~RowSink() = default;
};

// Reads `text` as one JSON array, each element a row; a byte order mark may open the text,
// and white space may stand around the array. False when it is no such array; the rows
// handed on until then are the caller's to drop.
bool read_page_text(std::string_view text, std::string& side, RowSink& sink, Keep keep = Keep::All);
// Reads `text` as one row (any JSON value: one that is no object has no fields), the same
// way.
bool read_row_text(std::string_view text, std::string& side, RowSink& sink, Keep keep = Keep::All);

// Takes the text of a long value as a writer makes it (to write it out), so that the
// value is never held whole.
using Spill = std::function<void(std::string_view)>;
// The size from which written text goes to a spill.
inline constexpr std::size_t kSpillAt = std::size_t{1} << 20;

// Appends `text` to `out`; with a spill, a text of kSpillAt bytes or more goes to it
// instead, after what `out` holds (`out` is then empty).
inline void append_text(std::string& out, std::string_view text, const Spill* spill) {
    if (spill && text.size() >= kSpillAt) {
        if (!out.empty()) (*spill)(out);
        out.clear();
        (*spill)(text);
    } else {
        out.append(text);
    }
}

template <class Offset>
class MemberOrder;

// Writes the canonical text of values. The text of each value is read once, and a second
// time when it is not canonical as it stands; nothing recurses: the memory this takes
// beyond `out` is a few bytes per member of each object whose keys are out of order, never
// a copy of the value. The room that a value needed is kept for the next one (unless it
// was much), so that writing many small values allocates nothing.
class CanonicalWriter {
  public:
    CanonicalWriter();
    ~CanonicalWriter();
    CanonicalWriter(CanonicalWriter&&) noexcept;
    CanonicalWriter& operator=(CanonicalWriter&&) noexcept;

    // Appends the canonical text of `text`, one JSON value as the reader accepts it (white
    // space may stand around it), to `out`; false, with nothing appended, for any other
    // text. With a spill, what `out` holds goes to it (and `out` is emptied) whenever it
    // reaches kSpillAt bytes, and a long string goes to it straight from `text`.
    bool append(std::string& out, std::string_view text, const Spill* spill = nullptr);

  private:
    struct State;
    template <class Offset>
    static bool append_with(MemberOrder<Offset>& order, std::string& out, std::string_view text,
                            const Spill* spill);
    std::unique_ptr<State> state_;  // made for the first value
};

// The same for one value.
bool append_canonical(std::string& out, std::string_view text, const Spill* spill = nullptr);

// Appends the decoded bytes of `text`, one JSON string as the reader accepts it (any
// escape; bytes that are no UTF-8 stand for U+FFFD), to `out`; false for any other text
// (what was appended is then unspecified). With a spill, a long string goes to it as it
// is decoded.
bool append_decoded(std::string& out, std::string_view text, const Spill* spill = nullptr);

// Readers of one canonical value: an integer within the signed 64-bit range; a string.
std::optional<std::int64_t> raw_i64(std::string_view value);
bool raw_is_string(std::string_view value);
// The decoded bytes of a canonical string value.
std::optional<std::string> raw_string(std::string_view value);
// Appends the decoded bytes of a canonical string value to `out`; with a spill, a long
// string goes to it as it is decoded (see append_text) rather than into `out` whole.
void append_raw_string(std::string& out, std::string_view value, const Spill* spill = nullptr);

}  // namespace tavro::logs
