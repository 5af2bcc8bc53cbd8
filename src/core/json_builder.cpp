#include "core/json_builder.h"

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

}  // namespace

JsonBuilder::~JsonBuilder() {
    release_json(root_);
}

// Kept out of line: the charges that call it run for every value of a document.
[[gnu::noinline]] bool JsonBuilder::too_large() {
    if (error_.empty()) error_ = too_large_to_hold(budget_);
    return false;
}

bool JsonBuilder::charge(std::size_t bytes) {
    if (bytes > budget_ - cost_) return too_large();
    cost_ += bytes;
    peak_ = std::max(peak_, cost_);
    return true;
}

bool JsonBuilder::make_room(std::size_t bytes) {
    // The text is made before it is counted (as a string or a key it then moves into the
    // document), or only held for a while: it must fit in what is left.
    return bytes <= budget_ - cost_ || too_large();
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
bool JsonBuilder::number_integer(std::int64_t value) {
    return place(Json(value));
}
bool JsonBuilder::number_unsigned(std::uint64_t value) {
    return place(Json(value));
}
bool JsonBuilder::number_float(double value) {
    return place(Json(value));
}
bool JsonBuilder::string(std::string& text) {
    // Made by the reader to its length: moved in whole.
    return charge(kStringBlock + text_block(text.size())) && place(Json(std::move(text)));
}
bool JsonBuilder::start_object() {
    return open(Json(Json::value_t::object), kObjectBlock);
}
bool JsonBuilder::start_array() {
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

bool JsonBuilder::key(std::string& text) {
    const std::size_t bytes = kMemberBlock + text_block(text.size());
    if (!charge(bytes)) return false;
    auto [member, added] =
        open_[depth_ - 1]->get_ref<Json::object_t&>().try_emplace(std::move(text));
    if (!added) {
        // A repeated key: the later value replaces the earlier one, which is emptied here,
        // where freeing it cannot allocate. What it took stays counted.
        cost_ -= bytes;
        release_json(member->second);
        member->second = nullptr;
    }
    member_ = &member->second;
    return true;
}

void JsonBuilder::syntax_error(std::string message) {
    error_ = std::move(message);
}

JsonDocument JsonBuilder::document() && {
    return JsonDocument(std::move(root_));
}

std::string JsonBuilder::error() && {
    return std::move(error_);
}

}  // namespace tavro
