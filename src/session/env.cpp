/*
 * Reads environment values only when they are valid UTF-8, and builds tavro's config path under an
 * absolute home folder.
 */
#include "session/env.h"

#include <cstdlib>

namespace tavro::session {

std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    std::string value(v);
    if (!valid_utf8(value)) return std::nullopt;
    return value;
}

std::optional<std::string> home_dir(const char* variable) {
    auto home = env_text(variable);
    if (!home || !home->starts_with('/')) return std::nullopt;
    return home;
}

std::optional<std::string> config_file(std::string_view file) {
    auto home = home_dir();
    if (!home) return std::nullopt;
    std::string path = *home;
    // A slash is added only when HOME lacks one, so "/home/a" and "/home/a/" both give
    // "/home/a/.config/tavro/" followed by the file.
    if (!path.empty() && path.back() != '/') path += '/';
    path += ".config/tavro/";
    path += file;
    return path;
}

}  // namespace tavro::session
