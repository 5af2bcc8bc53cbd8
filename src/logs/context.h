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

// Fetches the page at a path (from query_url) relative to the API base.
using PageFetch = std::function<Result<Page>(std::string_view path)>;

// The context of `hits` (a page of search hits, newest first). A hit is a row with a string
// "resourceId" and an integer "createdAt"; only those among the first kMaxContextHits
// rows of the page count. For each, in page order, one window page is fetched through
// `fetch`: the rows of the hit's resource in the project of `outer` (with a platform
// `outer`: of the whole platform, of the hit's "nodeId" when it has a string one) from
// createdAt - span to createdAt + span (wrapping at the ends of the 64-bit range), at most
// `base.limit` of them; no other filter of `base` applies. Window pages are fetched one at
// a time and each is dropped once its rows are kept, so that memory follows the rows
// kept, not the pages fetched.
//
// The result holds the rows of all windows, the first of each "id" (rows without a string
// "id" all count), newest first by "createdAt" (0 when it is no integer), in the order they
// came among equals. Its meta is the first window's scan meta (an empty object when no
// window had one), with "partial" set when it is an object: true when `hits` was partial
// or a hit was passed over for lying beyond the first kMaxContextHits rows. The first
// failed fetch ends the call with its error; no hit makes a page without rows.
Result<Page> fetch_context(const PageFetch& fetch, const Scope& outer, const Page& hits,
                           std::int64_t span, const Filters& base);
// The same, each window fetched from the API with get_log_page(), keeping of its rows what
// `keep` says.
Result<Page> fetch_context(const session::Api& api, const Scope& outer, const Page& hits,
                           std::int64_t span, const Filters& base, Keep keep = Keep::All);

}  // namespace tavro::logs
