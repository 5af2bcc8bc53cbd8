// `tavro init`: writes a first app.toml into the current directory.
#include <fmt/format.h>

#include "commands/app/app.h"
#include "core/utf8.h"
#include "manifest/app_toml.h"
#include "platform/file_info.h"
#include "platform/files.h"
#include "platform/process.h"

namespace tavro::commands {

using manifest::AppToml;
using manifest::kAppTomlPath;

namespace {

// The last component of the current directory, or "app" when there is none.
std::string directory_name() {
    auto cwd = platform::current_dir();
    if (!cwd) return "app";
    // An absolute path: its last component follows the last separator ("" for the root).
    std::string name = cwd->substr(cwd->rfind('/') + 1);
    if (name.empty()) return "app";
    return utf8_lossy(name);
}

Result<void> write_manifest(const std::string& text) {
    auto written = platform::write_file_in_place(kAppTomlPath, text, 0666);
    if (!written) {
        return fail(
            CliError::failure(fmt::format("cannot write app.toml: {}", written.error().text)));
    }
    return {};
}

}  // namespace

Result<void> run(const Cli&, const cmd::Init& c, Output& out) {
    if (platform::file_info(kAppTomlPath)) {
        return fail(CliError::make(Exit::Conflict,
                                   "app.toml already exists (edit it, or delete it to re-init)"));
    }

    AppToml t;
    t.app = c.name ? *c.name : directory_name();
    t.kind = c.kind;
    t.deploy.image = c.image;
    if (c.kind == "web") t.http.port = c.port.value_or(8080);
    t.scale.replicas = 1;

    TAVRO_TRY(write_manifest(t.serialize()));

    out.line(fmt::format("✓ Wrote {} for app '{}'.", kAppTomlPath, t.app));
    out.success(Json{{"app", t.app}, {"file", kAppTomlPath}, {"kind", t.kind}});
    return {};
}

}  // namespace tavro::commands
