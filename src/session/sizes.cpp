/*
 * Looks up a size name by a linear scan of kSizeCatalog and returns its CPU and memory.
 */
#include "session/sizes.h"

namespace tavro::session {

std::pair<std::int64_t, std::int64_t> resolve_size(const std::optional<std::string>& name) {
    if (name) {
        for (const SizeRow& row : kSizeCatalog) {
            if (*name == row.name) return {row.cpu_millis, row.memory_mib};
        }
    }
    return {0, 0};
}

}  // namespace tavro::session
