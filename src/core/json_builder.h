#pragma once
// Building a parsed JSON document within a memory budget.
#include <array>
#include <cstddef>
#include <string>

#include "core/json.h"

namespace tavro {

// Takes the JSON library's reading events and builds the document they describe,
// counting as it goes the memory each value takes: its slot in the parent, the heap
// storage of a string, object or array, the tree node of each object member with its key,
// the growth of arrays, and the allocator's own rounding. An event that would take the
// count past the budget stops the reading before its memory is taken.
//
// The document being built is owned here, and whatever is left of it is freed from the
// leaves upwards, which allocates nothing: should memory run out mid-parse, the
// std::bad_alloc leaves the reader with that part already gone, and no second failure can
// arise while the first unwinds.
class JsonBuilder final : public nlohmann::json_sax<Json> {
  public:
    explicit JsonBuilder(std::size_t budget) : budget_(budget) {}
    ~JsonBuilder() override;
    JsonBuilder(const JsonBuilder&) = delete;
    JsonBuilder& operator=(const JsonBuilder&) = delete;

    bool null() override;
    bool boolean(bool value) override;
    bool number_integer(number_integer_t value) override;
    bool number_unsigned(number_unsigned_t value) override;
    bool number_float(number_float_t value, const string_t& text) override;
    bool string(string_t& value) override;
    bool binary(binary_t& value) override;
    bool start_object(std::size_t elements) override;
    bool key(string_t& key) override;
    bool end_object() override;
    bool start_array(std::size_t elements) override;
    bool end_array() override;
    bool parse_error(std::size_t position, const std::string& last_token,
                     const Json::exception& e) override;

    // The document, once the reading succeeded.
    Json document() &&;
    // Why the reading stopped, once it failed.
    std::string error() &&;
    // The memory counted for the document as it stands, and the most counted at any time
    // (while an array grows, its old block and its new one are both held).
    std::size_t cost() const { return cost_; }
    std::size_t peak() const { return peak_; }

  private:
    bool charge(std::size_t bytes);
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

// The JSON reader's description of a syntax error: its kind with line and column, without
// the input it read.
std::string describe_syntax_error(const Json::exception& e);

}  // namespace tavro
