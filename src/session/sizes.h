#pragma once
// The platform's instance sizes: what a size name in app.toml or on the command line
// stands for.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tavro::session {

struct SizeRow {
    const char* name;
    std::int64_t cpu_millis;
    std::int64_t memory_mib;
};

// Every size, smallest first, as `sizes` lists them.
inline constexpr SizeRow kSizeCatalog[] = {
    {"nano-1", 100, 128},     {"small-1", 250, 256},    {"small-2", 500, 512},
    {"medium-1", 1000, 1024}, {"medium-2", 2000, 2048}, {"large-1", 4000, 4096},
};

// The CPU millicores and memory MiB of the size named `name` (compared byte for byte);
// 0 and 0 for no name or a name not in the catalog.
std::pair<std::int64_t, std::int64_t> resolve_size(const std::optional<std::string>& name);

}  // namespace tavro::session
