// `tavro init`: writes a first app.toml into the current directory.
#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>

#include "commands/app/app.h"
#include "manifest/app_toml.h"
#include "platform/files.h"

namespace tavro {

namespace {

// Replaces every byte that does not start a valid UTF-8 sequence with U+FFFD.
std::string lossy_utf8(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    auto cont = [&](std::size_t k) { return k < s.size() && (at(k) & 0xc0) == 0x80; };
    while (i < s.size()) {
        unsigned char c = at(i);
        std::size_t len = 0;
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xc2 && c <= 0xdf && cont(i + 1)) {
            len = 2;
        } else if (c >= 0xe0 && c <= 0xef && cont(i + 1) && cont(i + 2) && !(c == 0xe0 && at(i + 1) < 0xa0) &&
                   !(c == 0xed && at(i + 1) >= 0xa0)) {
            len = 3;
        } else if (c >= 0xf0 && c <= 0xf4 && cont(i + 1) && cont(i + 2) && cont(i + 3) &&
                   !(c == 0xf0 && at(i + 1) < 0x90) && !(c == 0xf4 && at(i + 1) >= 0x90)) {
            len = 4;
        }
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

// The last component of the current directory, or "app" when there is none.
std::string directory_name() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (ec) return "app";
    std::string name = cwd.filename().string();
    if (name.empty()) return "app";
    return lossy_utf8(name);
}

Status write_manifest(const std::string& text) {
    auto written = platform::write_file_in_place(kAppTomlPath, text, 0666);
    if (!written) {
        return fail(CliError::failure(fmt::format("cannot write app.toml: {}", written.error())));
    }
    return {};
}

}  // namespace

Status run(const Cli&, const cmd::Init& c, Output& out) {
    struct stat st {};
    if (::stat(kAppTomlPath, &st) == 0) {
        return fail(CliError::make(Exit::Conflict, "app.toml already exists (edit it, or delete it to re-init)"));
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

}  // namespace tavro
