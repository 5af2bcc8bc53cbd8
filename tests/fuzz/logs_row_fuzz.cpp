// One log row. First the text as the value of a row member: what the row reader keeps of
// it is the JSON writer's text of what the JSON reader makes of the same row (both read
// it as text: invalid UTF-8 as U+FFFD). Then the text as a row: its published NDJSON row
// equals the one built from the parsed value, and its human line, with and without
// colour and UTC, equals one formed from the parsed value by the rules of the page
// output. The JSON reader stops at a nesting depth that the row reader goes beyond: of a
// deeper text only the kept value is checked, which must read back as itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "harness/log_reference.h"
#include "logs/raw_json.h"
#include "logs/render.h"
#include "logs/row.h"
#include "logs/rows.h"

namespace {

using tavro::Json;
namespace logs = tavro::logs;

using tavro::test::reference_parse;

// The canonical text of what the row reader keeps of `value` as the row's "attributes"
// (empty when the row does not read, or `value` leaves no such member).
std::string kept_as_member(std::string_view value) {
    const logs::Rows rows{std::string(R"({"attributes":)") + std::string(value) + "}"};
    FUZZ_CHECK(rows.size() == 1);
    std::string kept;
    rows.for_each([&](const logs::RowView& view) {
        const std::string_view text = view[logs::Field::Attributes];
        if (view.is_as_written(logs::Field::Attributes)) {
            FUZZ_CHECK(logs::append_canonical(kept, text));
        } else {
            kept = text;
        }
    });
    return kept;
}

const Json* member(const Json& row, const char* key) {
    if (!row.is_object()) return nullptr;
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string kept = kept_as_member(text);
    const std::string as_member = R"({"attributes":)" + text + "}";
    if (tavro::test::within_reference_depth(as_member)) {
        const auto member_row = reference_parse(tavro::utf8_lossy(as_member));
        const Json* value = member_row ? member(*member_row, "attributes") : nullptr;
        FUZZ_CHECK(kept == (value ? tavro::dump_compact(*value) : ""));
    } else if (!kept.empty()) {
        FUZZ_CHECK(kept_as_member(kept) == kept);
    }
    if (!tavro::test::within_reference_depth(text)) {
        const logs::Rows rows{text};
        FUZZ_CHECK(rows.size() == 1);
        return 0;
    }

    const auto as_text = reference_parse(tavro::utf8_lossy(text));
    const Json row = as_text ? *as_text : Json();  // a row that is no JSON has no members
    const logs::Rows rows{text};
    FUZZ_CHECK(rows.size() == 1);
    rows.for_each([&](const logs::RowView& view) {
        std::string published;
        logs::append_json_row(published, view);
        FUZZ_CHECK(published == tavro::dump_compact(tavro::test::json_row_reference(row)));
        for (bool color : {false, true}) {
            for (bool utc : {false, true}) {
                const logs::RenderOpts o{color, utc};
                FUZZ_CHECK(logs::render_row(view, o) == tavro::test::human_line_reference(row, o));
            }
        }
    });
    return 0;
}
