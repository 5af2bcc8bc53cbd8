#pragma once
// Reading the published version and downloading a verified build. Every function
// returns an error text; the command chooses the exit code.
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro::upgrade {

// GET "{base}/version" (15 s): the trimmed body when it reads as a version, unchanged
// (a leading "v" or a suffix stays).
Expected<std::string, std::string> latest_version(std::string_view base);

// GET "{pkg_base}/{version}/{asset}.sha256", then the build itself (300 s each), and
// returns the build only when its SHA-256 equals the published one. The version is
// inserted as one path segment: characters that would change the URL are escaped.
Expected<std::string, std::string> download_verified(std::string_view pkg_base,
                                                     std::string_view version,
                                                     std::string_view asset);

}  // namespace tavro::upgrade
