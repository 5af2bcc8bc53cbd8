#pragma once
// Context around search hits: for each of the first 20 hits, every row of the same
// resource within ±span of it, merged without duplicates, newest first.
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/expected.h"
#include "logs/page.h"
#include "logs/query.h"

namespace tavro::logs {

inline constexpr std::size_t kMaxContextHits = 20;

using PageFetch = std::function<Result<Page>(std::string_view path)>;

Result<Page> fetch_context(const PageFetch& fetch, const Scope& outer, const Page& hits,
                           std::int64_t span, const Filters& base);
Result<Page> fetch_context(const session::Api& api, const Scope& outer, const Page& hits,
                           std::int64_t span, const Filters& base, Keep keep = Keep::All);

}  // namespace tavro::logs
