#pragma once
// The published NDJSON log row: 18 snake_case members, whatever the API sent.
#include <string>

#include "logs/raw_json.h"
#include "logs/rows.h"

namespace tavro::logs {

// Appends the compact text of the published row of `row` to `out`: its 18 members in
// ascending byte order of their keys, each the canonical text of its API member (null
// when the row lacks it), and "time" the RFC 3339 form of "createdAt" when that is an
// integer within the signed 64-bit range (else null).
void append_json_row(std::string& out, const RowView& row);
// The same for rows one after another: `canonical` (kept from row to row) writes the
// canonical texts of objects and arrays, and with a spill a long row goes to it as it is
// written (see CanonicalWriter in raw_json.h) rather than into `out` whole.
void append_json_row(std::string& out, const RowView& row, CanonicalWriter& canonical,
                     const Spill* spill);

}  // namespace tavro::logs
