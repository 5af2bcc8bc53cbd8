#pragma once
// An index of string ids whose texts are kept elsewhere, known by their places among
// RecordBlocks: open addressing over slots of 8 bytes (the place, and the high bits of the
// id's hash to pass over most other ids without reading their texts), at most three
// quarters full. While the table is small, an id's first slot is given by the high bits of
// its hash, those the slots keep: the slots alone then tell where each id goes in a larger
// table. Past that size the first slot comes from the low bits, so that the kept bits tell
// apart the ids of one run of slots; the slots are then freed before the larger table is
// made and the owner puts every id in again, so that two large tables are never held at
// once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logs/record_blocks.h"

namespace tavro::logs {

class IdIndex {
  public:
    using Place = RecordBlocks::Place;

    IdIndex() : slots_(std::size_t{1} << kFirstBits) {}

    // Whether an id with this hash is held; same(place) tells whether the id at a place
    // with a matching hash is the one sought. When it is not held, the slot where it
    // belongs is kept for add().
    template <class Same>
    bool contains(std::uint64_t hash, const Same& same) {
        const std::uint64_t tag = hash & kTagMask;
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = first_slot(hash);
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            if ((slots_[i] & kTagMask) == tag && same((slots_[i] & kPlaceMask) - 1)) return true;
        }
        free_ = i;
        return false;
    }
    // Adds the id just sought (contains() said it was not held) at `place`. True when the
    // index must now grow(): more than three quarters full.
    bool add(std::uint64_t hash, Place place) {
        slots_[free_] = (hash & kTagMask) | (place + 1);
        return ++count_ * 4 > slots_.size() * 3;
    }
    // Makes twice as many slots. True when the ids are all in them; false when the index
    // was too large to place them from its slots: it is then empty, and the caller puts
    // every id in again with put().
    bool grow();
    // Adds an id known not to be held, without growing.
    void put(std::uint64_t hash, Place place) { put_slot(hash, (hash & kTagMask) | (place + 1)); }
    // Frees the slots: the index takes no room, and is not used again.
    void release();

  private:
    static constexpr int kFirstBits = 6;
    static constexpr int kPlaceBits = RecordBlocks::kPlaceBits;
    static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << RecordBlocks::kPlaceBits) - 1;
    static constexpr std::uint64_t kTagMask = ~kPlaceMask;

    std::size_t first_slot(std::uint64_t hash) const {
        return static_cast<std::size_t>(shift_ >= kPlaceBits ? hash >> shift_
                                                             : hash & (slots_.size() - 1));
    }
    // Puts a slot's value at the first slot of `hash`, or after.
    void put_slot(std::uint64_t hash, std::uint64_t value) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = first_slot(hash);
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = value;
        ++count_;
    }

    std::vector<std::uint64_t> slots_;  // 0: empty; else the tag and place + 1
    int shift_ = 64 - kFirstBits;       // 64 less the bits of a slot's number
    std::size_t count_ = 0;
    std::size_t free_ = 0;
};

}  // namespace tavro::logs
