#pragma once
// Building a parsed JSON document within a memory budget.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "core/json.h"
#include "core/json_reader.h"

namespace tavro {

// Takes the JSON reader's events and builds the document they describe,
// counting as it goes the memory each value takes: its slot in the parent, the heap
// storage of a string, object or array, the tree node of each object member with its key,
// the growth of arrays, and the allocator's own rounding. An event that would take the
// count past the budget stops the reading before its memory is taken, and so does a text
// the reader would make that does not fit in what is left of the budget.
//
// The document being built is owned here, and whatever is left of it is freed from the
// leaves upwards, which allocates nothing: should memory run out mid-parse, the
// std::bad_alloc leaves the reader with that part already gone, and no second failure can
// arise while the first unwinds.
class JsonBuilder final : public JsonEvents {
  public:
    // `spent`: what other documents held with this one already took of the budget (all of
    // it when more).
    explicit JsonBuilder(std::size_t budget, std::size_t spent = 0)
        : budget_(budget), cost_(std::min(spent, budget)), peak_(cost_) {}
    ~JsonBuilder() override;
    JsonBuilder(const JsonBuilder&) = delete;
    JsonBuilder& operator=(const JsonBuilder&) = delete;

    bool make_room(std::size_t bytes) override;
    bool null() override;
    bool boolean(bool value) override;
    bool number_integer(std::int64_t value) override;
    bool number_unsigned(std::uint64_t value) override;
    bool number_float(double value) override;
    bool string(std::string& text) override;
    bool key(std::string& text) override;
    bool start_object() override;
    bool end_object() override;
    bool start_array() override;
    bool end_array() override;
    void syntax_error(std::string message) override;

    // The document, once the reading succeeded.
    JsonDocument document() &&;
    // Why the reading stopped, once it failed.
    std::string error() &&;
    // The memory counted for the document as it stands, and the most counted at any time
    // (while an array grows, its old block and its new one are both held).
    std::size_t cost() const { return cost_; }
    std::size_t peak() const { return peak_; }

  private:
    bool charge(std::size_t bytes);
    bool too_large();
    // Puts `value` where the next value of the document goes; its address in `placed`.
    bool place(Json&& value, Json** placed = nullptr);
    bool open(Json&& container, std::size_t bytes);

    std::size_t budget_;
    std::size_t cost_ = 0;
    std::size_t peak_ = 0;
    Json root_;
    std::array<Json*, kMaxJsonDepth> open_{};  // the containers being read, outermost first
    int depth_ = 0;
    Json* member_ = nullptr;  // the slot of the object member whose key was just read
    std::string error_;
};

}  // namespace tavro
