#pragma once
// Where the published version and the builds are found, and which build this is.
#include <optional>
#include <string>

namespace tavro::upgrade {

// The compiled default of the release site (also named in the reinstall hints).
std::string default_cli_base();

// The release site: TAVRO_CLI_BASE when set and valid UTF-8 (even empty), else the
// compiled default; every trailing "/" removed.
std::string cli_base();
// The package registry: TAVRO_PKG_BASE, else the compiled default; as cli_base.
std::string pkg_base();

// File name of this build's executable in the package registry
// ("tavro-x86_64-unknown-linux-gnu"), or nothing when the target is not published.
std::optional<std::string> asset_name();
std::optional<std::string> asset_name_for(const std::string& target);

// Operating system and processor of this build ("linux", "x86_64").
const char* build_os();
const char* build_arch();

}  // namespace tavro::upgrade
