#include "logs/row.h"

#include <algorithm>
#include <array>

#include "logs/raw_json.h"
#include "logs/time.h"

namespace tavro::logs {

namespace {

// Published key and API key, in ascending byte order of the published key (the order
// every printed row reads). "time" is derived from "createdAt".
struct Member {
    std::string_view out;
    std::string_view in;
};
constexpr Member kMembers[] = {
    {"attributes", "attributes"}, {"component", "component"}, {"id", "id"},
    {"instance", "instance"},     {"level", "level"},         {"message", "message"},
    {"node", "nodeId"},           {"process", "process"},     {"resource", "resourceId"},
    {"severity", "severityNumber"}, {"source", "source"},     {"span_id", "spanId"},
    {"stream", "stream"},         {"time", "createdAt"},      {"trace_id", "traceId"},
    {"ts", "createdAt"},          {"ts_observed", "tsObserved"}, {"ts_origin", "tsOrigin"},
};

// The API keys read, sorted, and for each published member the index of its API key.
constexpr std::array<std::string_view, 17> kSourceKeys = {
    "attributes", "component", "createdAt", "id", "instance", "level", "message", "nodeId", "process",
    "resourceId", "severityNumber", "source", "spanId", "stream", "traceId", "tsObserved", "tsOrigin",
};

static_assert(std::is_sorted(kSourceKeys.begin(), kSourceKeys.end()));

constexpr std::size_t source_index(std::string_view key) {
    for (std::size_t i = 0; i < kSourceKeys.size(); ++i) {
        if (kSourceKeys[i] == key) return i;
    }
    return kSourceKeys.size();
}

constexpr auto kSourceOf = [] {
    std::array<std::size_t, std::size(kMembers)> idx{};
    for (std::size_t i = 0; i < std::size(kMembers); ++i) idx[i] = source_index(kMembers[i].in);
    return idx;
}();

const Json* member(const Json& row, std::string_view key) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

}  // namespace

Json json_row(const Json& row) {
    Json out = Json::object();
    for (const Member& m : kMembers) {
        const Json* v = member(row, m.in);
        if (m.out == "time") {
            out[std::string(m.out)] = v && fits_i64(*v) ? Json(rfc3339(v->get<std::int64_t>())) : Json(nullptr);
        } else {
            out[std::string(m.out)] = v ? *v : Json(nullptr);
        }
    }
    return out;
}

void append_json_row(std::string& out, std::string_view row) {
    std::array<std::string_view, kSourceKeys.size()> values;
    scan_members(row, kSourceKeys.data(), kSourceKeys.size(), values.data());
    char sep = '{';
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
        out.push_back(sep);
        sep = ',';
        out.push_back('"');
        out.append(kMembers[i].out);
        out.append("\":");
        const std::string_view v = values[kSourceOf[i]];
        if (kMembers[i].out == "time") {
            if (auto ts = raw_i64(v)) {
                out.push_back('"');
                append_rfc3339(out, *ts);
                out.push_back('"');
            } else {
                out.append("null");
            }
        } else if (!v.empty()) {
            out.append(v);
        } else {
            out.append("null");
        }
    }
    out.push_back('}');
}

}  // namespace tavro::logs
