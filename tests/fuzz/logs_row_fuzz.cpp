// One log row. Its canonical form against the JSON reader and writer: both accept the
// same texts, and the canonical text is the writer's text of the parsed value. Then the
// row as a page holds it (read as text: invalid UTF-8 as U+FFFD): its published NDJSON
// row equals the one built from the parsed value, and its human line, with and without
// colour and UTC, equals one formed from the parsed value by the rules of the page
// output. The JSON reader stops at a nesting depth that the row reader goes beyond: of a
// deeper text only the canonical text is checked, which must read as itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/text.h"
#include "core/upper.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "harness/log_reference.h"
#include "logs/raw_json.h"
#include "logs/render.h"
#include "logs/row.h"
#include "logs/rows.h"
#include "logs/time.h"

namespace {

using tavro::Json;
namespace logs = tavro::logs;

// The JSON reader's verdict, except that a NUL byte (never valid in JSON) always makes
// the text unreadable: the reference must not stop reading at one.
std::optional<Json> reference_parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    return tavro::parse_json(text);
}

const Json* member(const Json& row, const char* key) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

const std::string* string_member(const Json& row, const char* key) {
    const Json* v = member(row, key);
    return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

std::string human_line(const Json& row, const logs::RenderOpts& o) {
    const Json* created = member(row, "createdAt");
    const std::int64_t ts = created && tavro::fits_i64(*created) ? created->get<std::int64_t>() : 0;
    std::string line = o.utc ? logs::rfc3339(ts) : logs::hms(ts);
    const std::string* level_text = string_member(row, "level");
    const std::string level = level_text ? *level_text : "info";
    line += ' ';
    if (o.color) line += logs::level_color(level);
    line += tavro::pad_right(tavro::to_upper(level), 6);
    if (o.color) line += "\x1b[0m";
    line += ' ';
    std::string origin = "-";
    if (const std::string* process = string_member(row, "process")) {
        origin = *process;
        const Json* instance = member(row, "instance");
        if (instance && tavro::fits_i64(*instance))
            origin += "/" + std::to_string(instance->get<std::int64_t>());
    } else if (const std::string* component = string_member(row, "component")) {
        origin = *component;
    } else if (const std::string* resource = string_member(row, "resourceId")) {
        origin = *resource;
    }
    line += tavro::pad_right(origin, 14);
    line += ' ';
    if (const std::string* message = string_member(row, "message")) line += *message;
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto canonical = logs::canonical(text);
    if (!tavro::test::within_reference_depth(text)) {
        if (canonical) FUZZ_CHECK(logs::canonical(*canonical) == canonical);
        const logs::Rows rows{text};
        FUZZ_CHECK(rows.size() == 1);
        return 0;
    }
    const auto parsed = reference_parse(text);
    FUZZ_CHECK(canonical.has_value() == parsed.has_value());
    if (parsed) FUZZ_CHECK(*canonical == tavro::dump_compact(*parsed));

    const auto as_text = reference_parse(tavro::utf8_lossy(text));
    const Json row = as_text ? *as_text : Json();  // a row that is no JSON has no members
    const logs::Rows rows{text};
    FUZZ_CHECK(rows.size() == 1);
    rows.for_each([&](const logs::RowView& view) {
        std::string published;
        logs::append_json_row(published, view);
        FUZZ_CHECK(published == tavro::dump_compact(logs::json_row(row)));
        for (bool color : {false, true}) {
            for (bool utc : {false, true}) {
                const logs::RenderOpts o{color, utc};
                FUZZ_CHECK(logs::render_row(view, o) == human_line(row, o));
            }
        }
    });
    return 0;
}
