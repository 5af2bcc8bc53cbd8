#pragma once
// Registering this program as the Docker/Podman credential helper for a registry.
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/json.h"

namespace tavro::commands {

// The Docker client configuration with "credHelpers"[registry] set to "tavro" and every
// other member kept. `text` is the file's content (empty or blank for a new file); an
// error text when it is not one JSON object, or holds a number that would not be
// written back exactly as it stands, in which case nothing may be written.
Expected<JsonDocument, std::string> with_cred_helper(std::string_view text,
                                                     const std::string& registry);

// Copies the executable `exe` to the helper name in `dir` through a temporary file and a
// rename (a running copy cannot be overwritten in place), keeping the replaced copy's
// mode (0755 for a new one). A symbolic link at that name is the user's own and is left
// alone: its path is returned when it leads to `exe`, an error text saying where it leads
// otherwise. Returns the copy's path or the operating system's error text.
Expected<std::string, std::string> install_cred_shim(const std::string& dir,
                                                     const std::string& exe);

}  // namespace tavro::commands
