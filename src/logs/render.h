#pragma once
// Page output: rows on stdout (oldest first), the meta or cost line on stderr.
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

// What the output of a mode reads of a page's rows: every field in JSON mode; in human
// mode only scalars (the line prints strings and integers, and context and follow read
// nothing else), so that no object or array is kept.
Keep keep_for(bool json);

// Writes the page: the rows on stdout, oldest first, through a buffer of bounded size,
// then the JSON meta line (JSON mode) or the cost line (human mode, when there is one)
// on stderr.
void emit(const Page& page, const Scope& scope, const Filters& f, bool json, const RenderOpts& o,
          const Output& sink);

// The human line of one row, without line end; with a spill, a long message goes to it
// as it is decoded rather than into `out` whole.
void append_row_line(std::string& out, const RowView& row, const RenderOpts& o,
                     const Spill* spill = nullptr);
std::string render_row(const RowView& row, const RenderOpts& o);
// The same for a row given as JSON text.
std::string render_row(std::string_view row_text, const RenderOpts& o);

// The colour sequence of a level ("warn", "error", "event"), else empty.
std::string_view level_color(std::string_view level);
// Full Unicode upper-casing in the root locale (ASCII without ICU).
std::string upper(std::string_view text);

Json stderr_meta(const Scope& scope, const Filters& f, const Page& page);
std::optional<std::string> cost_line(const Page& page);
std::string human_bytes(std::uint64_t b);

// A non-negative JSON integer, else nothing.
std::optional<std::uint64_t> json_u64(const Json* v);

}  // namespace tavro::logs
