#pragma once
// The rows of a log page as the program keeps them. Of each row only the members that
// something reads are kept (the API keys listed in `Field`), mostly as the exact compact
// text that the JSON writer makes of its value (object members in ascending key order,
// duplicate keys resolved to the last one, numbers and strings in the writer's form). A
// large object or array that is not in that form already, and any value whose canonical
// text would be longer (bytes that are no UTF-8 take the three of U+FFFD), are kept as
// the reply has them instead ("as written", see RowSink in raw_json.h), and put in that
// form only when something writes them: so reading a page never holds a canonical copy of
// a large value, nor builds one that the output does not print.
//
// The texts are not copied out of the reply: a member whose value the body already
// holds in that form (the usual case) is kept as a position in the body; only the other
// ones are written out, into a side buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "logs/field.h"
#include "logs/raw_json.h"

namespace tavro::logs {

// One row: the text of each field, empty when the row lacks it (or is not an object):
// its canonical text, or for the fields in `as_written` its text as the reply has it (an
// object or array for a CanonicalWriter, a string for append_decoded()). Valid while the
// Rows it came from is alive and unchanged.
struct RowView {
    std::array<std::string_view, kFieldCount> fields{};
    std::uint32_t as_written = 0;  // a bit per field, 1 << f
    std::string_view operator[](Field f) const { return fields[index_of(f)]; }
    bool is_as_written(Field f) const { return (as_written >> index_of(f) & 1) != 0; }
    bool empty() const;
};

// Appends the string that field `f` of `row` stands for (a string field, canonical or as
// written) to `out`; with a spill, a long one goes to it as it is decoded (see append_text).
void append_string_field(std::string& out, const RowView& row, Field f,
                         const Spill* spill = nullptr);

// A row whose texts take at least this many bytes is given its room at once where it is
// copied, so that its text is copied once and never again to grow; shorter rows grow their
// buffers as usual.
inline constexpr std::size_t kLongRowBytes = 64 * 1024;

class Rows {
  public:
    Rows() = default;
    Rows(const Rows&);
    Rows(Rows&&) noexcept;
    Rows& operator=(const Rows&);
    Rows& operator=(Rows&&) noexcept;
    ~Rows();
    Rows(std::initializer_list<std::string_view> row_texts);
    Rows& operator=(std::initializer_list<std::string_view> row_texts);

    // The rows of a reply body, however deeply it nests: a JSON array gives its elements,
    // anything else (invalid JSON, another value, trailing text) no rows. The body is read
    // as text: invalid UTF-8 stands for U+FFFD. With Keep::Scalars, fields whose value is an
    // object or array are read but not kept.
    static Rows from_body(std::string&& body, Keep keep = Keep::All);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Room for rows whose texts take `bytes` in all, to be appended with push_back(): the
    // rows are then copied once, never again to grow.
    void reserve(std::size_t bytes) { side_.reserve(side_.size() + bytes); }

    // Appends one row given as JSON text (text that is no JSON counts as a row without
    // fields), or a copy of a row of another page.
    void push_back(std::string_view row_text);
    void push_back(const RowView& row);

    // Calls f(const RowView&) for every row, in the stored order or the reverse.
    template <class F>
    void for_each(F&& f) const {
        std::vector<RowView> block;
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            decode_block(b, block);
            for (const RowView& r : block) f(r);
        }
    }
    template <class F>
    void for_each_reversed(F&& f) const {
        std::vector<RowView> block;
        for (std::size_t b = blocks_.size(); b-- > 0;) {
            decode_block(b, block);
            for (auto it = block.rbegin(); it != block.rend(); ++it) f(*it);
        }
    }

    // Each row as the canonical JSON text of an object holding its fields.
    std::vector<std::string> texts() const;

  private:
    static constexpr std::size_t kBlockRows = 256;

    // Where decoding of a block of kBlockRows rows starts.
    struct Block {
        std::size_t index, body, side;
    };
    struct Slot {
        std::size_t offset = 0, length = 0;
        bool in_side = false, as_written = false;
    };
    class Reading;  // what the reader of raw_json.h hands its rows to

    static Rows read(std::string&& text, bool one_row, Keep keep);
    // One row's fields as the reader finds them: positions in body_ or in side_.
    void begin_row();
    void field_in_body(Field f, std::size_t offset, std::size_t length) {
        set_field(f, {offset, length, false});
    }
    void field_in_side(Field f, std::size_t offset, std::size_t length, bool as_written = false) {
        set_field(f, {offset, length, true, as_written});
    }
    void field_as_written(Field f, std::size_t offset, std::size_t length) {
        set_field(f, {offset, length, false, true});
    }
    void field_dropped(Field f);
    void end_row();
    void set_field(Field f, Slot s) {
        const std::uint32_t bit = std::uint32_t{1} << index_of(f);
        if (mask_ & bit) {
            repeated_ = true;  // the last value counts
        } else {
            mask_ |= bit;
            order_[set_++] = f;
        }
        slots_[index_of(f)] = s;
    }
    void decode_block(std::size_t b, std::vector<RowView>& out) const;
    void flush_empty();

    std::string body_;   // the reply body (or nothing)
    std::string side_;   // texts not found verbatim in the body
    std::string index_;  // a few bytes per row (see rows.cpp)
    std::vector<Block> blocks_;
    std::size_t count_ = 0;
    std::size_t pending_empty_ = 0;                   // rows without fields not yet in the index
    std::size_t body_pos_ = 0;                        // end of the last body text in the index
    std::array<unsigned char, kFieldCount> shape_{};  // of the last row with fields
    std::size_t shape_size_ = 0;

    // The row being read.
    std::array<Slot, kFieldCount> slots_{};
    std::array<Field, kFieldCount> order_{};
    std::size_t set_ = 0;
    std::uint32_t mask_ = 0;  // the fields in order_
    bool repeated_ = false;
    std::size_t row_side_start_ = 0;
};

}  // namespace tavro::logs
