#include "logs/rows.h"

#include <algorithm>
#include <cstring>

#include "logs/raw_json.h"

namespace tavro::logs {

namespace {

// Index entries. A row starts with a header varint: (run << 1) | 1 for a run of rows
// without fields; (n << 2) for a row of n fields, followed by its shape (n tag bytes:
// the field, plus kSideTag when its text is in the side buffer and kAsWrittenTag when it
// is an object or array as the reply has it); 2 for a row of the
// same shape as the previous one of its block. Then per field, in shape order: for a
// side text its length (side texts follow one another); for a body text
// varint((length << 1) | far) and, when far, the distance from the end of the previous
// body text. A text is near when it directly follows that one as the next member would
// in compact JSON: `,"key":`.
constexpr unsigned char kSideTag = 0x80;
constexpr unsigned char kAsWrittenTag = 0x40;
constexpr unsigned char kFieldOfTag = 0x3f;

constexpr std::size_t near_distance(Field f) {
    return kFieldKeys[index_of(f)].size() + 4;
}

char* put_varint(char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<char>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
}

std::uint64_t get_varint(const char*& p) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto c = static_cast<unsigned char>(*p++);
        v |= static_cast<std::uint64_t>(c & 0x7f) << shift;
        if (c < 0x80) return v;
    }
}

}  // namespace

// The reader's rows go straight into the store being filled.
class Rows::Reading final : public RowSink {
  public:
    explicit Reading(Rows& rows) : rows_(rows) {}
    void begin_row() override { rows_.begin_row(); }
    void field_in_body(Field f, std::size_t offset, std::size_t length) override {
        rows_.field_in_body(f, offset, length);
    }
    void field_in_side(Field f, std::size_t offset, std::size_t length) override {
        rows_.field_in_side(f, offset, length);
    }
    void field_as_written(Field f, std::size_t offset, std::size_t length) override {
        rows_.field_as_written(f, offset, length);
    }
    void field_dropped(Field f) override { rows_.field_dropped(f); }
    void end_row() override { rows_.end_row(); }

  private:
    Rows& rows_;
};

bool RowView::empty() const {
    for (std::string_view f : fields) {
        if (!f.empty()) return false;
    }
    return true;
}

void append_string_field(std::string& out, const RowView& row, Field f, const Spill* spill) {
    if (row.is_as_written(f)) {
        append_decoded(out, row[f], spill);
    } else {
        append_raw_string(out, row[f], spill);
    }
}

Rows::Rows(const Rows&) = default;
Rows::Rows(Rows&&) noexcept = default;
Rows& Rows::operator=(const Rows&) = default;
Rows& Rows::operator=(Rows&&) noexcept = default;
Rows::~Rows() = default;

Rows::Rows(std::initializer_list<std::string_view> row_texts) {
    for (std::string_view t : row_texts) push_back(t);
}

Rows& Rows::operator=(std::initializer_list<std::string_view> row_texts) {
    return *this = Rows(row_texts);
}

Rows Rows::from_body(std::string&& body, Keep keep) {
    return read(std::move(body), false, keep);
}

Rows Rows::read(std::string&& text, bool one_row, Keep keep) {
    Rows rows;
    rows.body_ = std::move(text);
    // Room for the usual case up front (untouched room costs no memory): the index takes
    // a few bytes per row, the side buffer the members whose text had to change (often the
    // attributes, when their keys are out of order).
    rows.index_.reserve(rows.body_.size() / 16);
    rows.side_.reserve(rows.body_.size() / 2);
    Reading sink(rows);
    const bool read = one_row ? read_row_text(rows.body_, rows.side_, sink, keep)
                              : read_page_text(rows.body_, rows.side_, sink, keep);
    if (read) return rows;
    return Rows();
}

void Rows::push_back(std::string_view row_text) {
    const Rows one = read(std::string(row_text), true, Keep::All);
    if (one.empty()) {
        begin_row();
        end_row();
        return;
    }
    one.for_each([this](const RowView& r) { push_back(r); });
}

void Rows::push_back(const RowView& row) {
    // Room for a long row at once (see kLongRowBytes).
    std::size_t size = 0;
    for (std::string_view text : row.fields) size += text.size();
    if (size >= kLongRowBytes) side_.reserve(side_.size() + size);
    begin_row();
    for (std::size_t f = 0; f < kFieldCount; ++f) {
        const std::string_view text = row.fields[f];
        if (text.empty()) continue;
        const std::size_t at = side_.size();
        side_.append(text);
        field_in_side(static_cast<Field>(f), at, text.size(),
                      row.is_as_written(static_cast<Field>(f)));
    }
    end_row();
}

std::vector<std::string> Rows::texts() const {
    std::vector<std::string> out;
    out.reserve(count_);
    CanonicalWriter canonical;
    for_each([&out, &canonical](const RowView& r) {
        std::string t = "{";
        for (std::size_t f = 0; f < kFieldCount; ++f) {
            if (r.fields[f].empty()) continue;
            if (t.size() > 1) t.push_back(',');
            t.push_back('"');
            t.append(kFieldKeys[f]);
            t.append("\":");
            if (r.is_as_written(static_cast<Field>(f))) {
                canonical.append(t, r.fields[f]);
            } else {
                t.append(r.fields[f]);
            }
        }
        t.push_back('}');
        out.push_back(std::move(t));
    });
    return out;
}

void Rows::begin_row() {
    if (count_ % kBlockRows == 0) {
        flush_empty();
        blocks_.push_back({index_.size(), body_pos_, side_.size()});
        shape_size_ = 0;  // a block never refers to the shape of another
    }
    set_ = 0;
    mask_ = 0;
    repeated_ = false;
    row_side_start_ = side_.size();
}

void Rows::field_dropped(Field f) {
    const std::uint32_t bit = std::uint32_t{1} << index_of(f);
    if (!(mask_ & bit)) return;
    // An earlier value of the key goes (and its side text with it, at the row's end).
    mask_ &= ~bit;
    repeated_ = true;
    const auto end = order_.begin() + static_cast<std::ptrdiff_t>(set_);
    const auto at = std::find(order_.begin(), end, f);
    std::move(at + 1, end, at);
    --set_;
}

void Rows::end_row() {
    ++count_;
    if (repeated_) {
        // Only the last value of a repeated key counts. Body texts must be listed in body
        // order and side texts in side order; the side texts of replaced values go.
        std::sort(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(set_),
                  [this](Field a, Field b) {
                      const Slot &x = slots_[index_of(a)], &y = slots_[index_of(b)];
                      if (x.in_side != y.in_side) return !x.in_side;
                      return x.offset < y.offset;
                  });
        std::size_t w = row_side_start_;
        for (std::size_t i = 0; i < set_; ++i) {
            Slot& s = slots_[index_of(order_[i])];
            if (!s.in_side) continue;
            if (s.offset != w) std::memmove(side_.data() + w, side_.data() + s.offset, s.length);
            s.offset = w;
            w += s.length;
        }
        side_.resize(w);
    }
    if (set_ == 0) {
        ++pending_empty_;
        return;
    }
    flush_empty();
    // At most 17 fields of a tag and two varints of at most 10 bytes, after the header.
    char record[kFieldCount * 21 + 10];
    char* w = record;
    std::array<unsigned char, kFieldCount> shape{};
    for (std::size_t i = 0; i < set_; ++i) {
        const Slot& slot = slots_[index_of(order_[i])];
        shape[i] = static_cast<unsigned char>(index_of(order_[i]) | (slot.in_side ? kSideTag : 0) |
                                              (slot.as_written ? kAsWrittenTag : 0));
    }
    if (set_ == shape_size_ &&
        std::equal(shape.begin(), shape.begin() + static_cast<std::ptrdiff_t>(set_),
                   shape_.begin())) {
        *w++ = 2;
    } else {
        w = put_varint(w, static_cast<std::uint64_t>(set_) << 2);
        for (std::size_t i = 0; i < set_; ++i) *w++ = static_cast<char>(shape[i]);
        shape_ = shape;
        shape_size_ = set_;
    }
    for (std::size_t i = 0; i < set_; ++i) {
        const Field f = order_[i];
        const Slot& s = slots_[index_of(f)];
        if (s.in_side) {
            w = put_varint(w, s.length);
        } else {
            const std::size_t distance = s.offset - body_pos_;
            const bool far = distance != near_distance(f);
            w = put_varint(w, (static_cast<std::uint64_t>(s.length) << 1) | (far ? 1 : 0));
            if (far) w = put_varint(w, distance);
            body_pos_ = s.offset + s.length;
        }
    }
    index_.append(record, static_cast<std::size_t>(w - record));
}

void Rows::flush_empty() {
    if (pending_empty_ == 0) return;
    char record[10];
    index_.append(
        record,
        static_cast<std::size_t>(
            put_varint(record, (static_cast<std::uint64_t>(pending_empty_) << 1) | 1) - record));
    pending_empty_ = 0;
}

void Rows::decode_block(std::size_t b, std::vector<RowView>& out) const {
    out.clear();
    const Block& block = blocks_[b];
    const std::size_t rows = std::min(kBlockRows, count_ - b * kBlockRows);
    const char* p = index_.data() + block.index;
    const char* end =
        index_.data() + (b + 1 < blocks_.size() ? blocks_[b + 1].index : index_.size());
    std::size_t body = block.body, side = block.side;
    std::array<unsigned char, kFieldCount> shape{};
    std::size_t shape_size = 0;
    while (p < end) {
        const std::uint64_t header = get_varint(p);
        if (header & 1) {
            out.resize(out.size() + (header >> 1));
            continue;
        }
        if (header != 2) {
            shape_size = header >> 2;
            for (std::size_t i = 0; i < shape_size; ++i)
                shape[i] = static_cast<unsigned char>(*p++);
        }
        RowView& v = out.emplace_back();
        for (std::size_t i = 0; i < shape_size; ++i) {
            const unsigned char tag = shape[i];
            const auto f = static_cast<Field>(tag & kFieldOfTag);
            if (tag & kAsWrittenTag) v.as_written |= std::uint32_t{1} << index_of(f);
            if (tag & kSideTag) {
                const std::size_t len = get_varint(p);
                v.fields[index_of(f)] = std::string_view(side_.data() + side, len);
                side += len;
            } else {
                const std::uint64_t code = get_varint(p);
                body += code & 1 ? get_varint(p) : near_distance(f);
                const std::size_t len = code >> 1;
                v.fields[index_of(f)] = std::string_view(body_.data() + body, len);
                body += len;
            }
        }
    }
    out.resize(rows);  // the rows without fields not yet in the index
}

}  // namespace tavro::logs
