#include "logs/render.h"

#include <fmt/format.h>

#include "core/text.h"
#include "core/upper.h"
#include "logs/raw_json.h"
#include "logs/row.h"
#include "logs/time.h"

namespace tavro::logs {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

const Json* member(const Json& row, std::string_view key) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

void append_padded(std::string& out, std::string_view text, std::size_t width) {
    out.append(text);
    for (std::size_t n = char_count(text); n < width; ++n) out.push_back(' ');
}

}  // namespace

std::optional<std::uint64_t> json_u64(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
    }
    return std::nullopt;
}

std::string_view level_color(std::string_view level) {
    if (level == "warn") return "\x1b[33m";
    if (level == "error") return "\x1b[31m";
    if (level == "event") return "\x1b[36m";
    return {};
}

std::string upper(std::string_view text) { return to_upper(text); }

void append_row_line(std::string& out, std::string_view row, const RenderOpts& o) {
    // The members read, in ascending key order.
    enum { kComponent, kCreatedAt, kInstance, kLevel, kMessage, kProcess, kResourceId, kCount };
    static constexpr std::string_view kKeys[kCount] = {"component", "createdAt", "instance", "level",
                                                       "message",   "process",   "resourceId"};
    std::string_view v[kCount];
    scan_members(row, kKeys, kCount, v);

    const std::int64_t ts = raw_i64(v[kCreatedAt]).value_or(0);
    if (o.utc) {
        append_rfc3339(out, ts);
    } else {
        out.append(hms(ts));
    }
    out.push_back(' ');

    std::string level;
    if (raw_is_string(v[kLevel])) {
        append_raw_string(level, v[kLevel]);
    } else {
        level.append("info");
    }
    if (o.color) out.append(level_color(level));
    append_padded(out, upper(level), 6);
    if (o.color) out.append(kReset);
    out.push_back(' ');

    std::string origin;
    if (raw_is_string(v[kProcess])) {
        append_raw_string(origin, v[kProcess]);
        if (auto instance = raw_i64(v[kInstance])) fmt::format_to(std::back_inserter(origin), "/{}", *instance);
    } else if (raw_is_string(v[kComponent])) {
        append_raw_string(origin, v[kComponent]);
    } else if (raw_is_string(v[kResourceId])) {
        append_raw_string(origin, v[kResourceId]);
    } else {
        origin.push_back('-');
    }
    append_padded(out, origin, 14);
    out.push_back(' ');
    append_raw_string(out, v[kMessage]);
}

std::string render_row(std::string_view row, const RenderOpts& o) {
    std::string out;
    append_row_line(out, row, o);
    return out;
}

std::string human_bytes(std::uint64_t b) {
    if (b < 1024) return fmt::format("{} B", b);
    if (b < 1024 * 1024) return fmt::format("{:.1f} KB", static_cast<double>(b) / 1024.0);
    return fmt::format("{:.1f} MB", static_cast<double>(b) / 1048576.0);
}

Json stderr_meta(const Scope& scope, const Filters& f, const Page& page) {
    Json s = std::visit(
        [](const auto& sc) -> Json {
            using T = std::decay_t<decltype(sc)>;
            if constexpr (std::is_same_v<T, scope::Resource>) {
                return Json{{"kind", "resource"}, {"id", sc.id}};
            } else if constexpr (std::is_same_v<T, scope::App>) {
                return Json{{"kind", "app"}, {"app", sc.app}};
            } else if constexpr (std::is_same_v<T, scope::Project>) {
                return Json{{"kind", "project"}, {"project", sc.project}};
            } else {
                return Json{{"kind", "platform"}};
            }
        },
        scope);
    Json out = Json::object();
    out["scope"] = std::move(s);
    out["since"] = f.since_ns ? Json(rfc3339(*f.since_ns)) : Json(nullptr);
    out["until"] = f.until_ns ? Json(rfc3339(*f.until_ns)) : Json(nullptr);
    out["rows"] = page.rows.size();
    out["partial"] = page.partial();
    out["cursor"] = page.next_cursor ? Json(*page.next_cursor) : Json(nullptr);
    out["meta"] = page.meta ? *page.meta : Json(nullptr);
    return out;
}

std::optional<std::string> cost_line(const Page& page) {
    if (!page.meta) return std::nullopt;
    const Json& m = *page.meta;
    auto count = [&m](std::string_view key) -> std::uint64_t {
        return json_u64(member(m, key)).value_or(0);
    };
    const std::uint64_t listed = count("segmentsListed");
    const std::uint64_t fetched = count("segmentsFetched");
    if (listed == 0 && fetched == 0) return std::nullopt;
    std::string line = fmt::format("{} rows · scanned {}/{} segments ({})", page.rows.size(), fetched, listed,
                                   human_bytes(count("bytesScanned")));
    if (page.partial()) line += " · ⚠ truncated — pass --cursor to continue";
    return line;
}

void emit(const Page& page, const Scope& scope, const Filters& f, bool json, const RenderOpts& o,
          const Output& sink) {
    std::string text;
    // Room for the whole page up front: one allocation (the unused tail of a generous
    // estimate is never touched, so it costs no resident memory).
    std::size_t estimate = 0;
    for (const std::string& row : page.rows) estimate += row.size() + (json ? 320 : 160);
    text.reserve(estimate);
    if (json) {
        for (auto it = page.rows.rbegin(); it != page.rows.rend(); ++it) {
            append_json_row(text, *it);
            text.push_back('\n');
        }
    } else {
        for (auto it = page.rows.rbegin(); it != page.rows.rend(); ++it) {
            append_row_line(text, *it, o);
            text.push_back('\n');
        }
    }
    sink.raw_out(text);  // one write, then a flush; a closed pipe just loses the rows
    std::string().swap(text);
    if (json) {
        sink.raw_err(dump_compact(stderr_meta(scope, f, page)) + "\n");
    } else if (auto line = cost_line(page)) {
        sink.raw_err(*line + "\n");
    }
}

}  // namespace tavro::logs
