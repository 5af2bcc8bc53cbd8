#pragma once
// What the log readers and writers must make of a text, computed the slow way with the
// JSON reader and writer: the canonical text of a value, the rows a page keeps and the
// published row. Header-only and free of GoogleTest, so that the fuzz targets share it
// with the unit tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/text.h"
#include "core/utf8.h"
#include "logs/field.h"
#include "logs/render.h"
#include "logs/time.h"
#include "platform/upper.h"

namespace tavro::test {

// The JSON reader's verdict on `text`. A NUL byte is never valid in JSON, but the reader
// would stop reading at one: such a text is refused here whole.
inline std::optional<Json> reference_parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    auto doc = parse_json(text);
    if (!doc) return std::nullopt;
    return std::move(**doc);
}

// The canonical text of a JSON document: the writer's compact text of what the reader
// makes of it (members in ascending byte order of their keys, the last of equal keys
// kept); nothing when the reader refuses it.
inline std::optional<std::string> canonical_reference(std::string_view text) {
    auto doc = reference_parse(text);
    if (!doc) return std::nullopt;
    return dump_compact(*doc);
}

// Whether the JSON reader can judge `text`: it refuses nesting deeper than kMaxJsonDepth,
// which the log readers read. Nesting is counted outside strings.
inline bool within_reference_depth(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Only for bodies within_reference_depth.
inline std::vector<std::string> log_rows_reference(std::string_view body) {
    std::vector<std::string> out;
    auto doc = reference_parse(utf8_lossy(body));
    if (!doc || !doc->is_array()) return out;
    for (const Json& row : *doc) {
        Json kept = Json::object();
        if (row.is_object()) {
            for (std::string_view key : logs::kFieldKeys) {
                auto it = row.find(key);
                if (it != row.end()) kept[std::string(key)] = *it;
            }
        }
        out.push_back(dump_compact(kept));
    }
    return out;
}

// The published NDJSON row of an API row (any JSON value): each published key with the
// value of its API key, null when the row has none; "time" is "createdAt" in RFC 3339
// form when that is an integer within the signed 64-bit range, else null.
inline Json json_row_reference(const Json& row) {
    static constexpr std::string_view kPublished[][2] = {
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
        {"trace_id", "traceId"},
        {"ts", "createdAt"},
        {"ts_observed", "tsObserved"},
        {"ts_origin", "tsOrigin"},
    };
    auto member = [&row](std::string_view key) -> const Json* {
        if (!row.is_object()) return nullptr;
        auto it = row.find(key);
        return it == row.end() ? nullptr : &*it;
    };
    Json out = Json::object();
    for (const auto& [published, api] : kPublished) {
        const Json* v = member(api);
        out[std::string(published)] = v ? *v : Json(nullptr);
    }
    const Json* created = member("createdAt");
    out["time"] = created && fits_i64(*created) ? Json(logs::rfc3339(created->get<std::int64_t>()))
                                                : Json(nullptr);
    return out;
}

// The human line of an API row (any JSON value) by the rules of the page output: the time
// of "createdAt", the upper-cased "level" padded to 6, the origin padded to 14, "message";
// each from the row's last value of its key, and only when that is of the kind the line
// reads (see logs::append_row_line).
inline std::string human_line_reference(const Json& row, const logs::RenderOpts& o) {
    auto member = [&row](const char* key) -> const Json* {
        if (!row.is_object()) return nullptr;
        auto it = row.find(key);
        return it == row.end() ? nullptr : &*it;
    };
    auto string_member = [&member](const char* key) -> const std::string* {
        const Json* v = member(key);
        return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
    };
    const Json* created = member("createdAt");
    const std::int64_t ts = created && fits_i64(*created) ? created->get<std::int64_t>() : 0;
    std::string line = o.utc ? logs::rfc3339(ts) : logs::hms(ts);
    const std::string* level_text = string_member("level");
    const std::string level = level_text ? *level_text : "info";
    line += ' ';
    if (o.color) line += logs::level_color(level);
    line += pad_right(platform::to_upper(level), 6);
    if (o.color) line += "\x1b[0m";
    line += ' ';
    std::string origin = "-";
    if (const std::string* process = string_member("process")) {
        origin = *process;
        const Json* instance = member("instance");
        if (instance && fits_i64(*instance))
            origin += "/" + std::to_string(instance->get<std::int64_t>());
    } else if (const std::string* component = string_member("component")) {
        origin = *component;
    } else if (const std::string* resource = string_member("resourceId")) {
        origin = *resource;
    }
    line += pad_right(origin, 14);
    line += ' ';
    if (const std::string* message = string_member("message")) line += *message;
    return line;
}

}  // namespace tavro::test
