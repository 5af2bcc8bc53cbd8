#pragma once
// Records of bytes appended one after another into blocks that never move, so that adding
// one never copies those before it (a growing string copies all of them, and holds both
// copies meanwhile). A record is known by its place, a number that grows with each record
// appended; a record of kLongRowBytes (rows.h) or more gets a block of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavro::logs {

class RecordBlocks {
  public:
    using Place = std::uint64_t;
    // The places fit in this many bits (an index of ids keeps the rest of its 8-byte slots).
    static constexpr int kPlaceBits = 44;

    // Room for a record of `size` bytes at the end, to be filled by the caller before the
    // next call; its place goes to `place`.
    char* append(std::size_t size, Place& place);
    const char* at(Place place) const {
        return blocks_[place >> kOffsetBits].data.get() + (place & kOffsetMask);
    }

    // Calls f(place, begin, end) for each block in order: the records it holds lie one
    // after another from `begin` (at `place`) to `end`.
    template <class F>
    void for_each_block(F&& f) const {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const char* data = blocks_[b].data.get();
            f(Place{b} << kOffsetBits, data, data + blocks_[b].used);
        }
    }

    // All the bytes held.
    std::size_t bytes() const { return bytes_; }

  private:
    static constexpr int kOffsetBits = 20;
    static constexpr std::size_t kBlockBytes = std::size_t{1} << kOffsetBits;
    static constexpr std::size_t kOffsetMask = kBlockBytes - 1;

    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0, used = 0;
    };
    std::vector<Block> blocks_;
    std::size_t bytes_ = 0;
};

}  // namespace tavro::logs
