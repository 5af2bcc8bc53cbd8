#include "logs/render.h"

#include <fmt/format.h>

#include "core/text.h"
#include "core/utf8.h"
#include "logs/raw_json.h"
#include "logs/row.h"
#include "logs/time.h"
#include "platform/upper.h"

namespace tavro::logs {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

const Json* member(const Json& row, std::string_view key) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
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

Keep keep_for(bool json) {
    return json ? Keep::All : Keep::Scalars;
}

std::string_view level_color(std::string_view level) {
    if (level == "warn") return "\x1b[33m";
    if (level == "error") return "\x1b[31m";
    if (level == "event") return "\x1b[36m";
    return {};
}

std::string upper(std::string_view text) {
    return platform::to_upper(text);
}

namespace {

// The decoded text of a string field: the bytes between its quotes when it is canonical
// and holds no escape, else decoded into `scratch`.
std::string_view string_text(const RowView& row, Field f, std::string& scratch) {
    const std::string_view value = row[f];
    const std::string_view inner = value.substr(1, value.size() - 2);
    if (!row.is_as_written(f) && inner.find('\\') == std::string_view::npos) return inner;
    scratch.clear();
    append_string_field(scratch, row, f);
    return scratch;
}

// Pads what was appended to `out` since `start` with blanks to `width` characters.
void pad_from(std::string& out, std::size_t start, std::size_t width) {
    for (std::size_t n = char_count(std::string_view(out).substr(start)); n < width; ++n)
        out.push_back(' ');
}

// A text of this many bytes or more is wider than any column: it is not padded, and goes
// to a spill as it is made.
constexpr std::size_t kLong = kSpillAt;

// Appends `text` upper-cased, in pieces cut between characters (upper-casing in the root
// locale looks at no neighbour), each handed to the spill once `out` is long.
void append_upper(std::string& out, std::string_view text, const Spill* spill) {
    constexpr std::size_t kPiece = 64 * 1024;
    while (text.size() > kPiece) {
        std::size_t cut = kPiece;
        while (is_utf8_continuation(static_cast<unsigned char>(text[cut]))) --cut;
        out.append(upper(text.substr(0, cut)));
        if (spill && out.size() >= kSpillAt) {
            (*spill)(out);
            out.clear();
        }
        text.remove_prefix(cut);
    }
    out.append(upper(text));  // ICU only for a text that is not ASCII
}

}  // namespace

void append_row_line(std::string& out, const RowView& row, const RenderOpts& o,
                     const Spill* spill) {
    const std::int64_t ts = raw_i64(row[Field::CreatedAt]).value_or(0);
    if (o.utc) {
        append_rfc3339(out, ts);
    } else {
        append_hms(out, ts);
    }
    out.push_back(' ');

    std::string scratch;
    const std::string_view level =
        raw_is_string(row[Field::Level]) ? string_text(row, Field::Level, scratch) : "info";
    if (o.color) out.append(level_color(level));
    const std::size_t level_at = out.size();
    append_upper(out, level, spill);
    if (level.size() < kLong) pad_from(out, level_at, 6);
    if (o.color) out.append(kReset);
    out.push_back(' ');

    const std::size_t origin_at = out.size();
    const bool process = raw_is_string(row[Field::Process]);
    const Field origin = process                                 ? Field::Process
                         : raw_is_string(row[Field::Component])  ? Field::Component
                         : raw_is_string(row[Field::ResourceId]) ? Field::ResourceId
                                                                 : Field::None;
    const bool long_origin = origin != Field::None && row[origin].size() >= kLong;
    if (origin == Field::None) {
        out.push_back('-');
    } else {
        append_string_field(out, row, origin, long_origin ? spill : nullptr);
        if (process && raw_i64(row[Field::Instance])) {
            out.push_back('/');
            out.append(
                row[Field::Instance]);  // the canonical text of an integer is its decimal form
        }
    }
    if (!long_origin) pad_from(out, origin_at, 14);
    out.push_back(' ');
    if (raw_is_string(row[Field::Message])) append_string_field(out, row, Field::Message, spill);
}

std::string render_row(const RowView& row, const RenderOpts& o) {
    std::string out;
    append_row_line(out, row, o);
    return out;
}

std::string render_row(std::string_view row_text, const RenderOpts& o) {
    std::string out;
    const Rows rows{row_text};
    rows.for_each([&](const RowView& r) { append_row_line(out, r, o); });
    return out;
}

std::string human_bytes(std::uint64_t b) {
    if (b < 1024) return fmt::format("{} B", b);
    if (b < 1024 * 1024) return fmt::format("{:.1f} KB", static_cast<double>(b) / 1024.0);
    return fmt::format("{:.1f} MB", static_cast<double>(b) / 1048576.0);
}

JsonDocument stderr_meta(const Scope& scope, const Filters& f, const Page& page) {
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
    // It holds a copy of the server's meta: a document, freed as one.
    JsonDocument doc(Json::object());
    Json& out = *doc;
    out["scope"] = std::move(s);
    out["since"] = f.since_ns ? Json(rfc3339(*f.since_ns)) : Json(nullptr);
    out["until"] = f.until_ns ? Json(rfc3339(*f.until_ns)) : Json(nullptr);
    out["rows"] = page.rows.size();
    out["partial"] = page.partial();
    out["cursor"] = page.next_cursor ? Json(*page.next_cursor) : Json(nullptr);
    out["meta"] = page.meta ? **page.meta : Json(nullptr);
    return doc;
}

std::optional<std::string> cost_line(const Page& page) {
    if (!page.meta) return std::nullopt;
    const Json& m = **page.meta;
    auto count = [&m](std::string_view key) -> std::uint64_t {
        return json_u64(member(m, key)).value_or(0);
    };
    const std::uint64_t listed = count("segmentsListed");
    const std::uint64_t fetched = count("segmentsFetched");
    if (listed == 0 && fetched == 0) return std::nullopt;
    std::string line = fmt::format("{} rows · scanned {}/{} segments ({})", page.rows.size(),
                                   fetched, listed, human_bytes(count("bytesScanned")));
    if (page.partial()) line += " · ⚠ truncated — pass --cursor to continue";
    return line;
}

void emit(const Page& page, const Scope& scope, const Filters& f, bool json, const RenderOpts& o,
          const Output& sink) {
    // Rows are formatted into a buffer that is written out whenever it holds a chunk:
    // memory stays bounded whatever the size of the output.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string text;
    text.reserve(kChunk + kChunk / 4);
    std::string empty_line;  // the line of a row without fields, formed once
    // A long published row goes out as it is written rather than whole.
    const Spill spill = [&sink](std::string_view part) { sink.raw_out(part); };
    CanonicalWriter canonical;
    page.rows.for_each_reversed([&](const RowView& row) {
        if (row.empty()) {
            if (empty_line.empty()) {
                if (json) {
                    append_json_row(empty_line, row);
                } else {
                    append_row_line(empty_line, row, o);
                }
                empty_line.push_back('\n');
            }
            text.append(empty_line);
        } else {
            if (json) {
                append_json_row(text, row, canonical, &spill);
            } else {
                append_row_line(text, row, o, &spill);
            }
            text.push_back('\n');
        }
        if (text.size() >= kChunk) {
            sink.raw_out(text);  // a closed pipe just loses the rows
            if (text.capacity() > 2 * kChunk) {
                std::string().swap(text);  // after one very long row
                text.reserve(kChunk + kChunk / 4);
            }
            text.clear();
        }
    });
    sink.raw_out(text);  // the rest, then a flush
    sink.flush();
    std::string().swap(text);
    if (json) {
        sink.raw_err(dump_compact(*stderr_meta(scope, f, page)) + "\n");
    } else if (auto line = cost_line(page)) {
        sink.raw_err(*line + "\n");
    }
}

}  // namespace tavro::logs
