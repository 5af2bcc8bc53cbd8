#include "logs/id_index.h"

namespace tavro::logs {

bool IdIndex::grow() {
    const std::size_t size = slots_.size() * 2;
    --shift_;
    count_ = 0;
    if (shift_ >= kPlaceBits) {
        // The tag holds every bit of the hash that the first slot is made of.
        std::vector<std::uint64_t> old(size, 0);
        old.swap(slots_);
        for (const std::uint64_t s : old) {
            if (s != 0) put_slot(s, s);
        }
        return true;
    }
    std::vector<std::uint64_t>().swap(slots_);
    slots_.assign(size, 0);
    return false;
}

void IdIndex::release() {
    std::vector<std::uint64_t>().swap(slots_);
    count_ = 0;
}

}  // namespace tavro::logs
