/*
 * Builds the requests for log pages, log stats and SQL queries from a Scope and Filters, and turns
 * level names into severity numbers. query_string writes the shared parameters in a fixed order:
 * the scope's parameters, excludeAudit=true, the limit, each set text filter URL-encoded, then the
 * numeric bounds. query_url and stats_url differ only in their route and in what fills limit.
 */
#include "logs/query.h"

#include <fmt/format.h>

#include "core/text.h"
#include "session/api.h"
#include "session/routes.h"

namespace tavro::logs {

namespace routes = session::routes;

// Any name not listed, "info" among them, gets 9; for example "warning" gives 13.
std::int64_t severity_of(std::string_view level) {
    if (level == "trace") return 1;
    if (level == "debug") return 5;
    if (level == "warn" || level == "warning") return 13;
    if (level == "err" || level == "error") return 17;
    if (level == "fatal" || level == "crit" || level == "critical") return 21;
    return 9;
}

std::pair<std::optional<std::string>, std::optional<std::int64_t>> parse_level(
    std::string_view spec) {
    // A trailing '+' asks for that severity and above, so "WARN+" gives no level and 13; otherwise
    // the lowercased text is an exact level, so "Error" gives "error" and no severity.
    if (!spec.empty() && spec.back() == '+') {
        return {std::nullopt, severity_of(ascii_lower(spec.substr(0, spec.size() - 1)))};
    }
    return {ascii_lower(spec), std::nullopt};
}

namespace {

// The query string of a page request, or of a stats request with `limit` buckets.
std::string query_string(const Scope& scope, const Filters& f, std::string_view limit) {
    std::string q;
    auto part = [&q](std::string_view key, std::string_view value) {
        if (!q.empty()) q.push_back('&');
        q.append(key).push_back('=');
        q.append(value);
    };
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            // Resource and project scopes both send scope=project; a resource scope with project p
            // and id r writes scope=project&scopeId=p&resource=r, each value URL-encoded.
            if constexpr (std::is_same_v<T, scope::Resource>) {
                part("scope", "project");
                part("scopeId", urlencode(s.project));
                part("resource", urlencode(s.id));
            } else if constexpr (std::is_same_v<T, scope::App>) {
                part("scope", "app");
                part("scopeId", urlencode(s.project));
                part("app", urlencode(s.app));
            } else if constexpr (std::is_same_v<T, scope::Project>) {
                part("scope", "project");
                part("scopeId", urlencode(s.project));
            } else {
                part("scope", "platform");
            }
        },
        scope);
    part("excludeAudit", "true");
    part("limit", limit);
    // Pointers to the optional filter strings let one loop write them in this order, each only
    // when it is set.
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"level", &f.level},       {"source", &f.source},
        {"stream", &f.stream},     {"process", &f.process},
        {"instance", &f.instance}, {"component", &f.component},
        {"nodeId", &f.node_id},    {"q", &f.q},
        {"cursor", &f.cursor},
    };
    for (const auto& [key, value] : texts) {
        if (*value) part(key, urlencode(**value));
    }
    // The numeric filters are written in decimal and are not URL-encoded.
    if (f.severity_min) part("severityMin", fmt::format("{}", *f.severity_min));
    if (f.since_ns) part("since", fmt::format("{}", *f.since_ns));
    if (f.until_ns) part("until", fmt::format("{}", *f.until_ns));
    return q;
}

}  // namespace

std::string query_url(const Scope& scope, const Filters& f) {
    return routes::logs() + "?" + query_string(scope, f, fmt::format("{}", f.limit));
}

std::string stats_url(const Scope& scope, const Filters& f, std::size_t buckets) {
    return routes::logs_stats() + "?" + query_string(scope, f, fmt::format("{}", buckets));
}

// The SQL body carries the statement, the scope's identifiers and only the since and until bounds;
// no other filter goes into it.
Json sql_body(const Scope& scope, const Filters& f, const std::string& statement) {
    Json body = Json::object();
    body["sql"] = statement;
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, scope::Resource>) {
                body["scopeId"] = s.project;
                body["resource"] = s.id;
            } else if constexpr (std::is_same_v<T, scope::App>) {
                body["scopeId"] = s.project;
                body["app"] = s.app;
            } else if constexpr (std::is_same_v<T, scope::Project>) {
                body["scopeId"] = s.project;
            } else {
                // Only the platform scope sets "scope" here; the other scopes are told apart by
                // whether a resource or an app appears beside scopeId.
                body["scope"] = "platform";
            }
        },
        scope);
    if (f.since_ns) body["since"] = *f.since_ns;
    if (f.until_ns) body["until"] = *f.until_ns;
    return body;
}

}  // namespace tavro::logs
