#pragma once
#include <string>

#include "core/json.h"

namespace tavro::logs {

// The human table of an SQL reply: header, rule, one line per row; columns left-aligned,
// widths in characters capped at 60.
std::string render_table(const Json& v);

}  // namespace tavro::logs
