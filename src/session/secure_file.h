#pragma once
// Atomic replacement of a file that holds secrets.
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro::session {

// Creates the missing folders of `path` (mode 0700), writes `content` to a temporary
// file of this process in the same folder (mode 0600) and renames it over `path` in one
// step, so concurrent writers never see or leave a partial file. Returns the system's
// error text on failure (the temporary file is then removed).
Expected<void, std::string> write_private_file(const std::string& path, std::string_view content);

}  // namespace tavro::session
