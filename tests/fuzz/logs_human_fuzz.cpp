// A log page read the way the human output reads it: only the rows' scalars kept. Each
// row keeps what the full reading (the JSON output's) keeps of it, less the fields whose
// value is an object or array; its human line is the same from either reading, and the one
// formed from the JSON reader's value of the row, whatever keys the row repeats.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "harness/log_reference.h"
#include "logs/render.h"
#include "logs/rows.h"

namespace {

namespace logs = tavro::logs;

std::vector<logs::RowView> views(const logs::Rows& rows) {
    std::vector<logs::RowView> out;
    rows.for_each([&out](const logs::RowView& r) { out.push_back(r); });
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const logs::Rows all = logs::Rows::from_body(std::string(body));
    const logs::Rows scalars = logs::Rows::from_body(std::string(body), logs::Keep::Scalars);
    const std::vector<logs::RowView> a = views(all), s = views(scalars);
    FUZZ_CHECK(a.size() == s.size());

    // The JSON reader's rows, when it can judge the page.
    std::optional<tavro::Json> reference;
    if (tavro::test::within_reference_depth(body)) {
        reference = tavro::test::reference_parse(tavro::utf8_lossy(body));
        if (reference && !reference->is_array()) reference.reset();
        FUZZ_CHECK(reference ? reference->size() == a.size() : a.empty());
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t f = 0; f < logs::kFieldCount; ++f) {
            const auto field = static_cast<logs::Field>(f);
            const std::string_view full = a[i][field];
            const bool container = !full.empty() && (full[0] == '{' || full[0] == '[');
            FUZZ_CHECK(s[i][field] == (container ? std::string_view() : full));
            FUZZ_CHECK(container || s[i].is_as_written(field) == a[i].is_as_written(field));
        }
        for (bool color : {false, true}) {
            for (bool utc : {false, true}) {
                const logs::RenderOpts o{color, utc};
                const std::string line = logs::render_row(s[i], o);
                FUZZ_CHECK(line == logs::render_row(a[i], o));
                if (reference)
                    FUZZ_CHECK(line == tavro::test::human_line_reference((*reference)[i], o));
            }
        }
    }
    return 0;
}
