#include "logs/context.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "logs/raw_json.h"
#include "logs/time.h"

namespace tavro::logs {

Result<Page> fetch_context(const PageFetch& fetch, const Scope& outer, const Page& hits, std::int64_t span,
                           const Filters& base) {
    bool truncated = hits.partial();
    std::vector<std::string> rows;
    std::unordered_set<std::string> seen;
    std::optional<Json> meta;

    for (std::size_t n = 0; n < hits.rows.size(); ++n) {
        static constexpr std::string_view kKeys[] = {"createdAt", "nodeId", "resourceId"};
        std::string_view v[3];
        scan_members(hits.rows[n], kKeys, 3, v);
        const auto created = raw_i64(v[0]);
        if (!raw_is_string(v[2]) || !created) continue;
        if (n >= kMaxContextHits) {
            truncated = true;
            break;
        }
        Scope window_scope = scope::Platform{};
        Filters window;
        if (std::holds_alternative<scope::Platform>(outer)) {
            if (raw_is_string(v[1])) window.node_id = raw_string(v[1]);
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
            window_scope = scope::Resource{std::move(project), *raw_string(v[2])};
        }
        window.since_ns = wrap_sub(*created, span);
        window.until_ns = wrap_add(*created, span);
        window.limit = base.limit;

        auto page = fetch(query_url(window_scope, window));
        if (!page) return fail(std::move(page.error()));
        if (!meta && page->meta) meta = std::move(page->meta);
        for (std::string& row : page->rows) {
            const std::string_view id = raw_member(row, "id");
            if (raw_is_string(id) && !seen.insert(std::string(id)).second) continue;
            rows.push_back(std::move(row));
        }
    }

    // Newest first by "createdAt" (0 when it is no integer), arrival order among equals.
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        order.emplace_back(raw_i64(raw_member(rows[i], "createdAt")).value_or(0), i);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    Page result;
    result.rows.reserve(rows.size());
    for (const auto& [key, i] : order) result.rows.push_back(std::move(rows[i]));

    if (!meta) meta = Json::object();
    if (meta->is_object()) (*meta)["partial"] = truncated;
    result.meta = std::move(meta);
    return result;
}

Result<Page> fetch_context(const Api& api, const Scope& outer, const Page& hits, std::int64_t span,
                           const Filters& base) {
    return fetch_context([&api](std::string_view path) { return get_log_page(api, path); }, outer, hits, span,
                         base);
}

}  // namespace tavro::logs
