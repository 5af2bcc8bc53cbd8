#include "logs/record_blocks.h"

#include <new>

#include "logs/rows.h"

namespace tavro::logs {

char* RecordBlocks::append(std::size_t size, Place& place) {
    const bool own = size >= kLongRowBytes;
    if (own || blocks_.empty() || blocks_.back().size - blocks_.back().used < size) {
        // More blocks than places can name (the last place is kept free for the index of
        // ids) would take far more memory than there is.
        if (blocks_.size() + 1 >= (std::size_t{1} << (kPlaceBits - kOffsetBits)))
            throw std::bad_alloc();
        // The vector of blocks grows by doubling: a few pointers a mebibyte.
        Block block;
        block.size = own ? size : kBlockBytes;
        block.data.reset(new char[block.size]);
        blocks_.push_back(std::move(block));
    }
    Block& last = blocks_.back();
    place = (Place{blocks_.size() - 1} << kOffsetBits) | last.used;
    char* at = last.data.get() + last.used;
    last.used += size;
    bytes_ += size;
    return at;
}

}  // namespace tavro::logs
