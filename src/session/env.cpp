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

std::optional<std::string> config_file(std::string_view file) {
    auto home = env_text("HOME");
    if (!home) return std::nullopt;
    std::string path = *home;
    if (!path.empty() && path.back() != '/') path += '/';
    path += ".config/tavro/";
    path += file;
    return path;
}

std::string json_error_brief(const std::string& description) {
    auto cut = description.find("; last read");
    return cut == std::string::npos ? description : description.substr(0, cut);
}

}  // namespace tavro::session
