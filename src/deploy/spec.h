#pragma once
// The deploy body sent to the platform, and the duration texts of the deploy path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/json.h"
#include "manifest/app_toml.h"

namespace tavro::deploy {

// {"spec": {...}}, the body of a deploy (see submit.h). `image` overrides [deploy].image,
// even when blank. Usage (2) when the chosen image is missing or blank.
Result<Json> deploy_spec(const manifest::AppToml& t, const std::optional<std::string>& image);

// Whole seconds from "90", "+90", "-5", "30s", "5m", "2h" (white space around allowed);
// absent for anything else. Products beyond the 64-bit range saturate.
std::optional<std::int64_t> parse_duration_secs(std::string_view text);

}  // namespace tavro::deploy
