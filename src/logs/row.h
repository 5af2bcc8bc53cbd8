#pragma once
// The published NDJSON log row: 18 snake_case members, whatever the API sent.
#include <string>
#include <string_view>

#include "core/json.h"
#include "logs/rows.h"

namespace tavro::logs {

// The published row as a new JSON object (members copied from `row`; null when absent).
Json json_row(const Json& row);

// Appends the compact text of the published row of `row` to `out`, copying the field
// texts as they are. Byte-identical to dump_compact(json_row(row)).
void append_json_row(std::string& out, const RowView& row);
// The same for a row given as JSON text.
void append_json_row(std::string& out, std::string_view row_text);

}  // namespace tavro::logs
