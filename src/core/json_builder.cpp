#include "core/json_builder.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/json_internals.h"  // the facts the estimate and the freeing rely on

namespace tavro {

namespace {

// What the C library's allocator takes for a request of `n` bytes on a 64-bit system: the
// request and a header word, rounded up to 16 bytes, and never less than 32.
constexpr std::size_t heap_block(std::size_t n) {
    return std::max<std::size_t>(32, (n + 8 + 15) & ~std::size_t{15});
}

// Beyond the slot every value has in its parent:
constexpr std::size_t kStringBlock = heap_block(sizeof(Json::string_t));
constexpr std::size_t kObjectBlock = heap_block(sizeof(Json::object_t));
constexpr std::size_t kArrayBlock = heap_block(sizeof(Json::array_t));
// a member's tree node: its colour and three links, the key and the value's slot;
constexpr std::size_t kMemberBlock =
    heap_block(4 * sizeof(void*) + sizeof(Json::object_t::value_type));
// and the characters of a string or a key too long to be kept inside the string itself.
constexpr std::size_t text_block(std::size_t length) {
    return length < 16 ? 0 : heap_block(length + 1);
}

// Empties every array and object of `value`, from the leaves upwards, so that each value
// is freed once it holds nothing: freeing a container with elements allocates, freeing an
// empty one does not. The depth is that of a document read here, so bounded.
void empty_in_place(Json& value) noexcept {
    if (value.is_array()) {
        auto& items = value.get_ref<Json::array_t&>();
        while (!items.empty()) {
            empty_in_place(items.back());
            items.pop_back();
        }
    } else if (value.is_object()) {
        auto& members = value.get_ref<Json::object_t&>();
        while (!members.empty()) {
            auto first = members.begin();
            empty_in_place(first->second);
            members.erase(first);
        }
    }
}

}  // namespace

JsonBuilder::~JsonBuilder() {
    empty_in_place(root_);
}

bool JsonBuilder::charge(std::size_t bytes) {
    if (bytes > budget_ - cost_) {
        if (error_.empty()) {
            error_ =
                fmt::format("document too large to hold in memory (more than {} bytes)", budget_);
        }
        return false;
    }
    cost_ += bytes;
    peak_ = std::max(peak_, cost_);
    return true;
}

bool JsonBuilder::place(Json&& value, Json** placed) {
    Json* slot = nullptr;
    if (depth_ == 0) {
        slot = &root_;
    } else if (open_[depth_ - 1]->is_object()) {
        slot = member_;
    } else {
        auto& items = open_[depth_ - 1]->get_ref<Json::array_t&>();
        if (items.size() == items.capacity()) {
            // The array grows itself here, so that its new block is counted before it is
            // taken; while the elements move over, the old block and the new one are both
            // held.
            const std::size_t grown = items.size() + std::max<std::size_t>(items.size(), 1);
            if (!charge(heap_block(grown * sizeof(Json)))) return false;
            const std::size_t old =
                items.capacity() == 0 ? 0 : heap_block(items.capacity() * sizeof(Json));
            items.reserve(grown);
            cost_ -= old;
        }
        items.push_back(std::move(value));
        if (placed) *placed = &items.back();
        return true;
    }
    *slot = std::move(value);
    if (placed) *placed = slot;
    return true;
}

bool JsonBuilder::open(Json&& container, std::size_t bytes) {
    if (depth_ == kMaxJsonDepth) {
        if (error_.empty()) error_ = "document nested too deeply";
        return false;
    }
    Json* placed = nullptr;
    if (!charge(bytes) || !place(std::move(container), &placed)) return false;
    open_[depth_++] = placed;
    return true;
}

bool JsonBuilder::null() {
    return place(Json(nullptr));
}
bool JsonBuilder::boolean(bool value) {
    return place(Json(value));
}
bool JsonBuilder::number_integer(number_integer_t value) {
    return place(Json(value));
}
bool JsonBuilder::number_unsigned(number_unsigned_t value) {
    return place(Json(value));
}
bool JsonBuilder::number_float(number_float_t value, const string_t&) {
    return place(Json(value));
}
bool JsonBuilder::string(string_t& value) {
    // Copied rather than moved: the copy takes just its length, the reader's buffer may
    // hold twice that.
    return charge(kStringBlock + text_block(value.size())) && place(Json(value));
}
bool JsonBuilder::binary(binary_t&) {
    return false;  // JSON text has no binary values
}
bool JsonBuilder::start_object(std::size_t) {
    return open(Json(Json::value_t::object), kObjectBlock);
}
bool JsonBuilder::start_array(std::size_t) {
    return open(Json(Json::value_t::array), kArrayBlock);
}
bool JsonBuilder::end_object() {
    --depth_;
    return true;
}
bool JsonBuilder::end_array() {
    --depth_;
    return true;
}

bool JsonBuilder::key(string_t& key) {
    const std::size_t bytes = kMemberBlock + text_block(key.size());
    if (!charge(bytes)) return false;
    auto [member, added] = open_[depth_ - 1]->get_ref<Json::object_t&>().try_emplace(key);
    if (!added) {
        // A repeated key: the later value replaces the earlier one, which is emptied here,
        // where freeing it cannot allocate. What it took stays counted.
        cost_ -= bytes;
        empty_in_place(member->second);
        member->second = nullptr;
    }
    member_ = &member->second;
    return true;
}

bool JsonBuilder::parse_error(std::size_t, const std::string&, const Json::exception& e) {
    error_ = describe_syntax_error(e);
    return false;
}

Json JsonBuilder::document() && {
    return std::move(root_);
}

std::string JsonBuilder::error() && {
    return std::move(error_);
}

std::string describe_syntax_error(const Json::exception& e) {
    // The reader's text is "[json.exception.parse_error.101] parse error at line 1,
    // column 2: ...; last read: '...'": the bracketed id and the input read are dropped.
    std::string_view what = e.what();
    auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
    return std::string(what.substr(0, what.find("; last read")));
}

}  // namespace tavro
