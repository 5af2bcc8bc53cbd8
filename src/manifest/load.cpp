// Loads ./app.toml: only a regular file counts (a directory or a FIFO of that name must
// neither hang nor mislead), and it must be valid UTF-8.
#include <cerrno>

#include "core/utf8.h"
#include "manifest/app_toml.h"
#include "platform/files.h"
#include "platform/input_limits.h"

namespace tavro::manifest {

namespace {

constexpr const char* kNoManifest = "no app.toml in the current directory (run `tavro init`)";

}  // namespace

Result<AppToml> app_toml_from_bytes(std::string_view bytes) {
    if (!valid_utf8(bytes)) return fail(CliError::not_found(kNoManifest));
    auto parsed = parse_app_toml(bytes);
    if (!parsed) {
        // A TOML error is a report of several lines, quoting the line it points at.
        CliError e = CliError::usage("invalid app.toml: " + parsed.error());
        e.multiline = true;
        return fail(std::move(e));
    }
    return std::move(parsed).value();
}

Result<AppToml> load_app_toml() {
    auto text = platform::read_file(kAppTomlPath, platform::kAppTomlMaxBytes);
    if (!text && text.error().number == EFBIG) {
        return fail(CliError::usage("invalid app.toml: " + text.error().text));
    }
    if (!text) return fail(CliError::not_found(kNoManifest));
    return app_toml_from_bytes(*text);
}

}  // namespace tavro::manifest
