#pragma once
// The published NDJSON log row: 18 snake_case members, whatever the API sent.
#include <string>

#include "logs/rows.h"

namespace tavro::logs {

// Appends the compact text of the published row of `row` to `out`: its 18 members in
// ascending byte order of their keys, each the text of its API member copied as it is
// (null when the row lacks it), and "time" the RFC 3339 form of "createdAt" when that is
// an integer within the signed 64-bit range (else null).
void append_json_row(std::string& out, const RowView& row);

}  // namespace tavro::logs
