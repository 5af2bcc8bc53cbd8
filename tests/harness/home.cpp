// The files the program keeps under HOME.
#include "harness/home.h"

#include "core/json.h"
#include "harness/files.h"

namespace tavro::test {

using session::Credentials;

// The credentials live at HOME/.config/tavro/credentials.json; home.cpp and the tests both build
// the path here.
std::string credentials_path(const std::string& home) {
    return home + "/.config/tavro/credentials.json";
}

// Each value is quoted with dump_compact, so quotes and backslashes are escaped, and the four keys
// are laid out one per line with two-space indent.
std::string credentials_text(const Credentials& c) {
    auto q = [](const std::string& s) { return dump_compact(Json(s)); };
    return "{\n  \"api_base\": " + q(c.api_base) + ",\n  \"account\": " + q(c.account) +
           ",\n  \"session_token\": " + q(c.session_token) +
           ",\n  \"refresh_token\": " + q(c.refresh_token) + "\n}";
}

// Mode 0600: the owner alone may read or write the file.
void write_credentials(const std::string& home, const Credentials& c) {
    write_file(credentials_path(home), credentials_text(c), 0600);
}

std::string context_path(const std::string& home) {
    return home + "/.config/tavro/context.json";
}

// The context is one compact object, {"project":"..."}, written with the default mode 0644.
void write_context(const std::string& home, const std::string& project) {
    write_file(context_path(home), dump_compact(Json{{"project", project}}));
}

}  // namespace tavro::test
