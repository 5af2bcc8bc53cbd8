/*
 * Supplies the release site and package registry bases, where an environment variable overrides a
 * compiled default, and names the published build for a target. asset_name checks this build's
 * release target against a fixed list of published targets. build_os and build_arch are fixed by
 * the preprocessor at compile time.
 */
#include "upgrade/endpoints.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "core/text.h"
#include "core/utf8.h"
#include "platform/platform.h"

namespace tavro::upgrade {

namespace {

// Targets for which the package registry carries a build.
constexpr std::array<std::string_view, 2> kPublishedTargets = {
    "x86_64-unknown-linux-gnu",
    "x86_64-pc-windows-gnu",
};

std::string base_from(const char* variable, const char* fallback) {
    const char* v = std::getenv(variable);
    if (v && valid_utf8(v)) return strip_trailing_slashes(v);
    return strip_trailing_slashes(fallback);
}

}  // namespace

std::string default_cli_base() {
    // Ignores TAVRO_CLI_BASE, unlike cli_base.
    return strip_trailing_slashes(TAVRO_DEFAULT_CLI_BASE);
}

std::string cli_base() {
    return base_from("TAVRO_CLI_BASE", TAVRO_DEFAULT_CLI_BASE);
}
std::string pkg_base() {
    return base_from("TAVRO_PKG_BASE", TAVRO_DEFAULT_PKG_BASE);
}

std::optional<std::string> asset_name_for(const std::string& target) {
    for (auto published : kPublishedTargets) {
        if (published == target) {
            bool windows = target.find("-windows-") != std::string::npos;
            // Windows targets get ".exe": "x86_64-pc-windows-gnu" gives
            // "tavro-x86_64-pc-windows-gnu.exe".
            return "tavro-" + target + (windows ? ".exe" : "");
        }
    }
    return std::nullopt;
}

std::optional<std::string> asset_name() {
    return asset_name_for(platform::kReleaseTarget);
}

const char* build_os() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown";
#endif
}

const char* build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#else
    return "unknown";
#endif
}

}  // namespace tavro::upgrade
