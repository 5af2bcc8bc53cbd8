#pragma once
// What differs between the platforms the program is built for. Linux is built here;
// the Windows values are kept beside them so the difference stays in one place.
#include <string>

namespace tavro::platform {

#ifdef _WIN32
inline constexpr const char* kPathSeparators = "\\/";
inline constexpr const char* kExeSuffix = ".exe";
#else
inline constexpr const char* kPathSeparators = "/";
inline constexpr const char* kExeSuffix = "";
#endif

// The release target of this build ("x86_64-unknown-linux-gnu" here).
inline constexpr const char* kReleaseTarget = TAVRO_RELEASE_TARGET;

// The name container tools run this program by as their credential helper
// ("docker-credential-" and the helper name "tavro"), without the executable suffix.
inline constexpr const char* kHelperStem = "docker-credential-tavro";

// File name of the credential-helper copy beside the executable.
inline std::string helper_file_name() {
    return std::string(kHelperStem) + kExeSuffix;
}

}  // namespace tavro::platform
