#pragma once
// The published NDJSON log row: 18 snake_case members, whatever the API sent.
#include <string>
#include <string_view>

#include "core/json.h"

namespace tavro::logs {

// The published row as a new JSON object (members copied from `row`; null when absent).
Json json_row(const Json& row);

// Appends the compact text of the published row of `row` (a row in canonical compact
// form, see raw_json.h) to `out`, copying member texts straight from the row.
// Byte-identical to dump_compact(json_row(row)).
void append_json_row(std::string& out, std::string_view row);

}  // namespace tavro::logs
