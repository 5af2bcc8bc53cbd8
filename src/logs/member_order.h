#pragma once
// The member order of the JSON writer, for a writer that writes the canonical text of a
// value straight from the text it reads: object members in ascending byte order of their
// decoded keys, the last of equal keys kept.
//
// A first reading of the value tells this each object's keys as positions in the text;
// of every object whose keys are not strictly ascending it keeps where its kept members'
// keys stand, in order, and where the object ends. The writing then reads the text a
// second time and jumps, at each such object, from member to member in that order.
//
// Nothing recurses and nothing of the value is copied. While reading, this costs a word
// per member of the objects open at a time; afterwards three words per reordered object
// and a few bytes per member it keeps; while writing, a word per reordered object open at
// a time. All of it but the member order lives in blocks of a few hundred bytes, freed as
// they empty, so that no large buffer is copied whole to grow. `Offset` is std::uint32_t for a text
// shorter than 2 GiB, std::uint64_t otherwise.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::logs {

// A stack of bits, 64 to a word; the first 64 need no allocation.
class BitStack {
  public:
    bool empty() const { return size_ == 0; }
    bool top() const { return (word(size_ - 1) >> ((size_ - 1) % 64) & 1) != 0; }
    void push(bool bit) {
        if (size_ % 64 == 0 && size_ > 0) more_.push_back(0);
        if (bit) word(size_) |= std::uint64_t{1} << (size_ % 64);
        ++size_;
    }
    void set_top(bool bit) {
        const std::uint64_t mask = std::uint64_t{1} << ((size_ - 1) % 64);
        std::uint64_t& w = word(size_ - 1);
        w = bit ? w | mask : w & ~mask;
    }
    void pop() {
        --size_;
        word(size_) &= ~(std::uint64_t{1} << (size_ % 64));
        if (size_ % 64 == 0 && size_ > 0) more_.pop_back();
    }
    void clear() {
        first_ = 0;
        size_ = 0;
        std::vector<std::uint64_t>().swap(more_);
    }

  private:
    std::uint64_t& word(std::size_t bit) { return bit < 64 ? first_ : more_[bit / 64 - 1]; }
    std::uint64_t word(std::size_t bit) const { return bit < 64 ? first_ : more_[bit / 64 - 1]; }

    std::uint64_t first_ = 0;
    std::vector<std::uint64_t> more_;
    std::size_t size_ = 0;
};

// Compares two JSON string texts (each from its opening quote, as the reader accepted
// it) as their decoded bytes compare: negative, zero or positive.
int compare_json_strings(const char* a, const char* b);

// A hash of bytes; and the same hash of the decoded bytes of a JSON string text (from its
// opening quote, as the reader accepted it), made one byte at a time, holding nothing.
std::uint64_t hash_bytes(std::string_view bytes);
std::uint64_t hash_json_string(const char* text);

template <class Offset>
class MemberOrder {
  public:
    // Starts on the value whose text is `text`: positions are offsets into it, each at a
    // key's opening quote. What the last value needed is kept for the next one, unless it
    // was much.
    void reset(std::string_view text);

    // The reading. An object with members opened; its first key stands at `key`.
    void open(Offset key);
    // A further key of the innermost open object.
    void member(Offset key);
    // The innermost open object closed; its text ends before `end`.
    void close(Offset end);
    // True when an object read so far must have its members reordered.
    bool reordered() const { return !objects_.empty(); }

    // The writing, once the reading is done, from the outside in. An object with members
    // opened, its first key at `key`: true when it is reordered, and then its first member
    // in order stands at `first`.
    bool enter(Offset key, Offset& first);
    // In the innermost reordered object (after enter() was true): the key of its next
    // member in order, or false after the last one.
    bool next(Offset& key);
    // Leaves the innermost reordered object: where its text ends.
    Offset leave();

  private:
    static constexpr Offset kFirst = Offset{1} << (sizeof(Offset) * 8 - 1);
    static constexpr Offset kDone = ~Offset{0};

    // A reordered object: its first key as written (which names it), where its text
    // ends, and where its members in order start in `order_` (while it is written, where
    // the next one stands, kDone after the last).
    struct Object {
        Offset key, end, members;
    };

    void reorder(std::size_t first, Offset end);

    const char* text_ = nullptr;
    std::deque<Offset> keys_;  // the keys of the open objects, each object's first marked
    BitStack ordered_;         // per open object: its keys so far strictly ascending
    std::deque<Object> objects_;
    // Per kept member of the reordered objects, in order: the varint of its key's offset
    // from its object's first key, shifted left once, the low bit set on the last one.
    std::string order_;
    bool sorted_ = false;
    std::size_t hint_ = 0;     // where the next enter() looks first
    std::deque<Offset> open_;  // the reordered objects open while writing
};

extern template class MemberOrder<std::uint32_t>;
extern template class MemberOrder<std::uint64_t>;

}  // namespace tavro::logs
