// The log page reader: the bytes of a reply body to rows. Compared with the JSON reader
// and writer on the same body read as text (each invalid UTF-8 sequence as U+FFFD): the
// same rows, and of each the same members in the writer's form. Reading the rows in
// reverse gives them in reverse, and a copy of every row keeps them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "logs/rows.h"

namespace {

using tavro::Json;
using tavro::logs::kFieldKeys;
using tavro::logs::Rows;
using tavro::logs::RowView;

// The JSON reader's verdict, except that a NUL byte (never valid in JSON) always makes
// the text unreadable: the reference must not stop reading at one.
std::optional<Json> reference_parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    return tavro::parse_json(text);
}

std::vector<std::string> reference(const std::string& body) {
    std::vector<std::string> out;
    auto doc = reference_parse(tavro::utf8_lossy(body));
    if (!doc || !doc->is_array()) return out;
    for (const Json& row : *doc) {
        Json kept = Json::object();
        if (row.is_object()) {
            for (std::string_view key : kFieldKeys) {
                auto it = row.find(key);
                if (it != row.end()) kept[std::string(key)] = *it;
            }
        }
        out.push_back(tavro::dump_compact(kept));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const Rows rows = Rows::from_body(std::string(body));
    const std::vector<std::string> texts = rows.texts();
    FUZZ_CHECK(texts.size() == rows.size());
    FUZZ_CHECK(texts == reference(body));

    std::size_t i = texts.size();
    Rows copy;
    rows.for_each_reversed([&](const RowView& row) {
        FUZZ_CHECK(i > 0);
        --i;
        copy.push_back(row);
    });
    FUZZ_CHECK(i == 0);
    const std::vector<std::string> back = copy.texts();
    FUZZ_CHECK(std::vector<std::string>(back.rbegin(), back.rend()) == texts);
    return 0;
}
