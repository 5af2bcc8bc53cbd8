#pragma once
#include <optional>
#include <string>

#include "core/json.h"

namespace tavro::logs {

// The human text of a stats reply: histogram, range, rows, facets.
std::string render_stats(const Json& v);
// The scan line of a stats or SQL reply's "meta", or nothing without "meta".
std::optional<std::string> analytic_cost_line(const Json& v);

}  // namespace tavro::logs
