#include "logs/context.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "logs/raw_json.h"
#include "logs/time.h"

namespace tavro::logs {

Result<Page> fetch_context(const PageFetch& fetch, const Scope& outer, const Page& hits,
                           std::int64_t span, const Filters& base) {
    bool truncated = hits.partial();
    std::optional<Json> meta;
    // The window pages stay alive until the merged rows are copied out of them.
    std::vector<Page> windows;
    windows.reserve(kMaxContextHits);
    struct Kept {
        std::int64_t created;
        RowView row;
    };
    std::vector<Kept> rows;
    std::unordered_set<std::string_view> seen;

    // The hits: rows with a string "resourceId" and an integer "createdAt", among the
    // first kMaxContextHits rows of the page.
    struct Hit {
        std::int64_t created;
        RowView row;
    };
    std::vector<Hit> found;
    std::size_t position = 0;
    hits.rows.for_each([&](const RowView& row) {
        const std::size_t n = position++;
        const auto created = raw_i64(row[kCreatedAt]);
        if (!raw_is_string(row[kResourceId]) || !created) return;
        if (n >= kMaxContextHits) {
            truncated = true;
            return;
        }
        found.push_back({*created, row});
    });

    for (const Hit& hit : found) {
        Scope window_scope = scope::Platform{};
        Filters window;
        if (std::holds_alternative<scope::Platform>(outer)) {
            if (raw_is_string(hit.row[kNodeId])) window.node_id = raw_string(hit.row[kNodeId]);
        } else {
            std::string project = std::visit(
                [](const auto& s) -> std::string {
                    if constexpr (std::is_same_v<std::decay_t<decltype(s)>, scope::Platform>) {
                        return {};
                    } else {
                        return s.project;
                    }
                },
                outer);
            window_scope = scope::Resource{std::move(project), *raw_string(hit.row[kResourceId])};
        }
        window.since_ns = wrap_sub(hit.created, span);
        window.until_ns = wrap_add(hit.created, span);
        window.limit = base.limit;

        auto page = fetch(query_url(window_scope, window));
        if (!page) return fail(std::move(page.error()));
        if (!meta && page->meta) meta = std::move(page->meta);
        windows.push_back(std::move(*page));
        windows.back().rows.for_each([&](const RowView& row) {
            const std::string_view id = row[kId];
            if (raw_is_string(id) && !seen.insert(id).second) return;
            rows.push_back({raw_i64(row[kCreatedAt]).value_or(0), row});
        });
    }

    // Newest first by "createdAt" (0 when it is no integer), arrival order among equals.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Kept& a, const Kept& b) { return a.created > b.created; });
    Page result;
    for (const Kept& k : rows) result.rows.push_back(k.row);

    if (!meta) meta = Json::object();
    if (meta->is_object()) (*meta)["partial"] = truncated;
    result.meta = std::move(meta);
    return result;
}

Result<Page> fetch_context(const Api& api, const Scope& outer, const Page& hits, std::int64_t span,
                           const Filters& base) {
    return fetch_context([&api](std::string_view path) { return get_log_page(api, path); }, outer,
                         hits, span, base);
}

}  // namespace tavro::logs
