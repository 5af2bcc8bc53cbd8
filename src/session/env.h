#pragma once
// Reading the environment and small files the session layer depends on.
#include <optional>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace tavro::session {

// The variable's value when it is set and valid UTF-8; nothing otherwise.
std::optional<std::string> env_text(const char* name);

// The home folder: the value of HOME (or of `variable`, for the one command that also
// reads USERPROFILE) when it is set, valid UTF-8 and an absolute path; nothing otherwise.
// An empty or relative value counts as unset: it would make the folder the program runs in
// the home, so that a login were written there and a file planted there trusted.
std::optional<std::string> home_dir(const char* variable = "HOME");

// "$HOME/.config/tavro/{file}", or nothing without a home folder (home_dir).
std::optional<std::string> config_file(std::string_view file);

}  // namespace tavro::session
