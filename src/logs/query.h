#pragma once
// Whose logs (Scope) and which rows (Filters), and the request forms of the log endpoints.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/json.h"

namespace tavro::logs {

namespace scope {
struct Resource {
    std::string project, id;
};
struct App {
    std::string project, app;
};
struct Project {
    std::string project;
};
struct Platform {};
}  // namespace scope
using Scope = std::variant<scope::Resource, scope::App, scope::Project, scope::Platform>;

struct Filters {
    std::optional<std::string> level;  // exact level, already lower-cased
    std::optional<std::int64_t> severity_min;
    std::optional<std::string> source, stream, process, instance, component, node_id, q;
    std::optional<std::int64_t> since_ns, until_ns;
    std::int64_t limit = 200;
    std::optional<std::string> cursor;
};

// "--level": "warn+" gives a minimum severity, anything else an exact (lower-cased) level.
std::pair<std::optional<std::string>, std::optional<std::int64_t>> parse_level(
    std::string_view spec);
std::int64_t severity_of(std::string_view level);

// GET paths relative to the API base: the log routes and their query strings.
std::string query_url(const Scope& scope, const Filters& f);
std::string stats_url(const Scope& scope, const Filters& f, std::size_t buckets);
// The body of a SQL query (POSTed to routes::logs_query).
Json sql_body(const Scope& scope, const Filters& f, const std::string& statement);

}  // namespace tavro::logs
