#include "logs/context.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "logs/time.h"

namespace tavro::logs {

namespace {

std::int64_t sort_key(const Json& row) {
    if (!row.is_object()) return 0;
    auto it = row.find("createdAt");
    return it != row.end() && fits_i64(*it) ? it->get<std::int64_t>() : 0;
}

}  // namespace

Result<Page> fetch_context(const PageFetch& fetch, const Scope& outer, const Page& hits, std::int64_t span,
                           const Filters& base) {
    bool truncated = hits.partial();
    std::vector<Json> rows;
    std::unordered_set<std::string> seen;
    std::optional<Json> meta;

    for (std::size_t n = 0; n < hits.rows.size(); ++n) {
        const Json& hit = hits.rows[n];
        if (!hit.is_object()) continue;
        auto resource = hit.find("resourceId");
        auto created = hit.find("createdAt");
        if (resource == hit.end() || !resource->is_string() || created == hit.end() || !fits_i64(*created)) {
            continue;
        }
        if (n >= kMaxContextHits) {
            truncated = true;
            break;
        }
        const std::int64_t at = created->get<std::int64_t>();
        Scope window_scope = scope::Platform{};
        Filters window;
        if (std::holds_alternative<scope::Platform>(outer)) {
            if (auto node = hit.find("nodeId"); node != hit.end() && node->is_string()) {
                window.node_id = node->get<std::string>();
            }
        } else {
            const std::string& project = std::visit(
                [](const auto& s) -> const std::string& {
                    using T = std::decay_t<decltype(s)>;
                    if constexpr (std::is_same_v<T, scope::Platform>) {
                        static const std::string none;
                        return none;
                    } else {
                        return s.project;
                    }
                },
                outer);
            window_scope = scope::Resource{project, resource->get<std::string>()};
        }
        window.since_ns = wrap_sub(at, span);
        window.until_ns = wrap_add(at, span);
        window.limit = base.limit;

        auto page = fetch(query_url(window_scope, window));
        if (!page) return fail(std::move(page.error()));
        if (!meta && page->meta) meta = std::move(page->meta);
        for (Json& row : page->rows) {
            const Json* id = nullptr;
            if (row.is_object()) {
                auto it = row.find("id");
                if (it != row.end() && it->is_string()) id = &*it;
            }
            if (id) {
                if (!seen.insert(id->get<std::string>()).second) continue;
            }
            rows.push_back(std::move(row));
        }
    }

    std::stable_sort(rows.begin(), rows.end(),
                     [](const Json& a, const Json& b) { return sort_key(a) > sort_key(b); });
    if (!meta) meta = Json::object();
    if (meta->is_object()) (*meta)["partial"] = truncated;
    Page result;
    result.rows = std::move(rows);
    result.meta = std::move(meta);
    return result;
}

Result<Page> fetch_context(const Api& api, const Scope& outer, const Page& hits, std::int64_t span,
                           const Filters& base) {
    return fetch_context([&api](std::string_view path) { return get_log_page(api, path); }, outer, hits, span,
                         base);
}

}  // namespace tavro::logs
