/*
 * Builds the published NDJSON row from a RowView. A fixed table pairs each published key with the
 * API field it reads. Compile-time prefixes hold the text written before each value.
 * append_json_row walks that table in order and writes each value as an RFC 3339 time, canonical
 * text, append_text output or null. The two-argument form makes a fresh CanonicalWriter for each
 * call, while the four-argument form lets a caller keep one writer across rows and pass a spill.
 */
#include "logs/row.h"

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
    {"attributes", "attributes"},
    {"component", "component"},
    {"id", "id"},
    {"instance", "instance"},
    {"level", "level"},
    {"message", "message"},
    {"node", "nodeId"},
    {"process", "process"},
    {"resource", "resourceId"},
    {"severity", "severityNumber"},
    {"source", "source"},
    {"span_id", "spanId"},
    {"stream", "stream"},
    {"time", "createdAt"},
    {"trace_id", "traceId"},
    {"ts", "createdAt"},
    {"ts_observed", "tsObserved"},
    {"ts_origin", "tsOrigin"},
};
// kTime is the position of "time" in kMembers, and the static_assert stops the build if reordering
// the table moves it.
constexpr std::size_t kTime = 13;
static_assert(kMembers[kTime].out == "time");

// What precedes each member's value in the printed row: `{"attributes":`, `,"component":`, ...
struct Prefixes {
    // 16 bytes fit the longest prefix, `,"ts_observed":`, which is 15 characters.
    char text[std::size(kMembers)][16]{};
    std::size_t len[std::size(kMembers)]{};
};
constexpr Prefixes kPrefixes = [] {
    Prefixes p;
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
        std::size_t n = 0;
        // The first member opens the object with '{', so no separate opening brace is written;
        // every later member starts with a comma.
        p.text[i][n++] = i == 0 ? '{' : ',';
        p.text[i][n++] = '"';
        for (char c : kMembers[i].out) p.text[i][n++] = c;
        p.text[i][n++] = '"';
        p.text[i][n++] = ':';
        p.len[i] = n;
    }
    return p;
}();

// Linear search of kFieldKeys; an API key that is not listed there maps to Field::None.
constexpr Field field_named(std::string_view key) {
    for (std::size_t f = 0; f < kFieldCount; ++f) {
        if (kFieldKeys[f] == key) return static_cast<Field>(f);
    }
    return Field::None;
}

// Resolved at compile time, so "time" and "ts" both read createdAt.
constexpr auto kSourceOf = [] {
    std::array<Field, std::size(kMembers)> idx{};
    for (std::size_t i = 0; i < std::size(kMembers); ++i) idx[i] = field_named(kMembers[i].in);
    return idx;
}();

}  // namespace

void append_json_row(std::string& out, const RowView& row) {
    CanonicalWriter canonical;
    append_json_row(out, row, canonical, nullptr);
}

void append_json_row(std::string& out, const RowView& row, CanonicalWriter& canonical,
                     const Spill* spill) {
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
        out.append(kPrefixes.text[i], kPrefixes.len[i]);
        const std::string_view v = row[kSourceOf[i]];
        // Only "time" is rebuilt: createdAt is read as a signed 64-bit integer, and anything else
        // prints null.
        if (i == kTime) {
            if (auto ts = raw_i64(v)) {
                out.push_back('"');
                append_rfc3339(out, *ts);
                out.push_back('"');
            } else {
                out.append("null");
            }
        } else if (row.is_as_written(kSourceOf[i])) {
            // A text the reader accepted, which the writer reads as well.
            if (!canonical.append(out, v, spill)) out.append(v);
        } else if (!v.empty()) {
            append_text(out, v, spill);
        } else {
            // An empty field means the row lacks the member.
            out.append("null");
        }
    }
    // Every member is written on every call, so each row carries all 18 keys.
    out.push_back('}');
}

}  // namespace tavro::logs
