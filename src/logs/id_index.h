#pragma once
// An index of string ids whose texts are kept elsewhere, known by their places among
// RecordBlocks: open addressing over slots of 8 bytes (the place, and the high bits of the
// id's hash to pass over most other ids without reading their texts), at most three
// quarters full. When it must grow, the slots are freed before the larger table is made
// and the owner puts every id in again, so that the two tables are never held at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logs/record_blocks.h"

namespace tavro::logs {

class IdIndex {
  public:
    using Place = RecordBlocks::Place;

    IdIndex() : slots_(kFirstSlots) {}

    // Whether an id with this hash is held; same(place) tells whether the id at a place
    // with a matching hash is the one sought. When it is not held, the slot where it
    // belongs is kept for add().
    template <class Same>
    bool contains(std::uint64_t hash, const Same& same) {
        const std::uint64_t tag = tag_of(hash);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(hash) & mask;
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            if ((slots_[i] & kTagMask) == tag && same((slots_[i] & kPlaceMask) - 1)) return true;
        }
        free_ = i;
        return false;
    }
    // Adds the id just sought (contains() said it was not held) at `place`. True when the
    // index must now grow: the caller then calls regrow() and put() for every id it holds,
    // this one too.
    bool add(std::uint64_t hash, Place place) {
        slots_[free_] = tag_of(hash) | (place + 1);
        return ++count_ * 4 > slots_.size() * 3;
    }
    // Frees the slots, then makes twice as many, all empty.
    void regrow();
    // Adds an id known not to be held, without growing.
    void put(std::uint64_t hash, Place place);
    // Frees the slots: the index takes no room, and is not used again.
    void release();

  private:
    static constexpr std::size_t kFirstSlots = 64;
    static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << RecordBlocks::kPlaceBits) - 1;
    static constexpr std::uint64_t kTagMask = ~kPlaceMask;
    static std::uint64_t tag_of(std::uint64_t hash) { return hash & kTagMask; }

    std::vector<std::uint64_t> slots_;  // 0: empty; else the tag and place + 1
    std::size_t count_ = 0;
    std::size_t free_ = 0;
};

}  // namespace tavro::logs
