#pragma once
// The output of a page of log rows: its rows on stdout, oldest first, as published NDJSON
// rows (JSON mode) or human lines; then its meta line (JSON mode) or cost line (human
// mode) on stderr. Nothing here fails or throws: a closed stdout loses the rows, never the
// line on stderr.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/output.h"
#include "logs/page.h"
#include "logs/query.h"
#include "logs/raw_json.h"

namespace tavro::logs {

struct RenderOpts {
    bool color = false;  // wrap the level in ANSI colour sequences
    bool utc = false;    // full timestamp instead of the time of day
};

// What the output of a mode reads of a page's rows (pass it to get_log_page and
// fetch_context): every field in JSON mode; in human mode only scalars (the lines print
// strings and integers, and context and follow read nothing else), so that no object or
// array is kept.
Keep keep_for(bool json);

// Writes `page` to `sink`: each row on stdout, oldest first (the page holds them newest
// first), one line each, the published row of append_json_row() in JSON mode, else
// append_row_line() with `o`; then, after a flush, the compact stderr_meta() line in JSON
// mode, or the cost_line() (when there is one) in human mode, on stderr. Rows go out
// through a buffer of about a mebibyte that is written whenever it fills, and a long row
// as it is made, so that the memory taken is bounded whatever the size of the output.
// `scope` and `f` only describe the page in the meta line.
void emit(const Page& page, const Scope& scope, const Filters& f, bool json, const RenderOpts& o,
          const Output& sink);

// Appends the human line of `row` to `out`, without line end: the time of "createdAt"
// ("HH:MM:SS" UTC, or the RFC 3339 instant with `o.utc`; 0 when it is no integer), a
// blank, the upper-cased "level" ("INFO" when it is no string) padded with blanks to 6
// characters (with `o.color`, after its level_color() and before a reset), a blank, the
// origin padded to 14
// characters ("process", with "/instance" when that is an integer; else "component"; else
// "resourceId"; the first that is a string, else "-"), a blank, and "message" when it is a
// string. Characters are counted as code points; no field is cut. With a spill, a level,
// origin or message of a mebibyte or more goes to it as it is made, rather than into `out`
// whole.
void append_row_line(std::string& out, const RowView& row, const RenderOpts& o,
                     const Spill* spill = nullptr);
// The same line as a string.
std::string render_row(const RowView& row, const RenderOpts& o);
// The line of a row given as JSON text (text that is no JSON object makes the line of a
// row without fields).
std::string render_row(std::string_view row_text, const RenderOpts& o);

// The colour sequence of a level ("warn", "error", "event"), else empty.
std::string_view level_color(std::string_view level);
// Full Unicode upper-casing in the root locale (ASCII without ICU).
std::string upper(std::string_view text);

// The JSON mode's stderr line of a page, as an object: "scope" (its kind and name),
// "since" and "until" (RFC 3339, or null when `f` has none), "rows" (how many the page
// holds), "partial" (Page::partial()), "cursor" (the next cursor, or null) and "meta" (the
// server's scan meta as it came, or null).
JsonDocument stderr_meta(const Scope& scope, const Filters& f, const Page& page);
// The human mode's stderr line of a page: "N rows · scanned F/L segments (SIZE)" from the
// scan meta's "segmentsFetched", "segmentsListed" and "bytesScanned" (each 0 when it is no
// non-negative integer), followed by " · ⚠ truncated — pass --cursor to continue" for a
// partial page; nothing without a meta, or when both segment counts are 0.
std::optional<std::string> cost_line(const Page& page);
// A byte count as "N B" below 1024, else "N.N KB" below 1024², else "N.N MB" (one
// decimal, ties to even).
std::string human_bytes(std::uint64_t b);

// A non-negative JSON integer, else nothing.
std::optional<std::uint64_t> json_u64(const Json* v);

}  // namespace tavro::logs
