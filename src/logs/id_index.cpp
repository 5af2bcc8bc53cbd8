#include "logs/id_index.h"

namespace tavro::logs {

void IdIndex::regrow() {
    const std::size_t size = slots_.size() * 2;
    std::vector<std::uint64_t>().swap(slots_);
    slots_.assign(size, 0);
    count_ = 0;
}

void IdIndex::put(std::uint64_t hash, Place place) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = tag_of(hash) | (place + 1);
    ++count_;
}

void IdIndex::release() {
    std::vector<std::uint64_t>().swap(slots_);
    count_ = 0;
}

}  // namespace tavro::logs
