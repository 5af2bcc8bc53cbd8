#pragma once
// Reading the environment and small files the session layer depends on.
#include <optional>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace tavro::session {

// The variable's value when it is set and valid UTF-8; nothing otherwise.
std::optional<std::string> env_text(const char* name);

// "$HOME/.config/tavro/{file}", or nothing when HOME is unset or not valid UTF-8.
// An empty HOME gives a relative path.
std::optional<std::string> config_file(std::string_view file);

}  // namespace tavro::session
