#pragma once
#include "core/json.h"

namespace tavro::logs {

// The JSON Schema (2020-12) of one published log row.
Json row_schema();

}  // namespace tavro::logs
