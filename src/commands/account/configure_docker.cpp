// `configure-docker`: make Docker and Podman ask this program for the registry's
// credentials, keeping everything else in their configuration as it was.
#include "commands/account/configure_docker.h"

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "commands/account/account.h"
#include "core/text.h"
#include "platform/fd.h"
#include "platform/file_info.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/input_limits.h"
#include "platform/process.h"
#include "session/env.h"
#include "upgrade/replace.h"

namespace tavro::commands {

namespace {

constexpr const char* kHelperName = "tavro";

// The file's content; "" when it does not exist. An error text when it exists but
// cannot be read as a regular file.
Expected<std::string, std::string> read_config(const std::string& path) {
    auto text = platform::read_file(path, platform::kDockerConfigMaxBytes);
    if (text) return std::move(text).value();
    if (text.error().number == ENOENT) return std::string();
    return Unexpected(std::move(text).error().text);
}

// True when the files at `a` and `b` hold the same bytes: compared a block at a time, so
// that neither is held whole and the first difference ends the reading.
bool same_bytes(const std::string& a, const std::string& b) {
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    auto fa = platform::open_for_reading(a);
    auto fb = platform::open_for_reading(b);
    if (!fa || !fb) return false;
    std::string x(kBlock, '\0');
    std::string y(kBlock, '\0');
    for (;;) {
        auto na = platform::read_full(fa->get(), x.data(), kBlock);
        auto nb = platform::read_full(fb->get(), y.data(), kBlock);
        if (!na || !nb || *na != *nb) return false;
        if (std::string_view(x).substr(0, *na) != std::string_view(y).substr(0, *nb)) return false;
        if (*na < kBlock) return true;
    }
}

// A helper made by hand as a symbolic link is the user's own and stays: it serves only when
// it leads to this program (the running executable, or a copy of it byte for byte).
// Otherwise, the error text says where it leads.
Expected<void, std::string> check_shim_link(const std::string& link, const std::string& exe) {
    auto end = platform::link_destination(link);
    if (!end) {
        return Unexpected(fmt::format("{} is a symbolic link that cannot be followed: {}", link,
                                      end.error().text));
    }
    auto reached = platform::file_info(link);
    if (!reached) {
        if (reached.error().number == ENOENT) {
            return Unexpected(
                fmt::format("{} is a symbolic link to {}, which does not exist", link, *end));
        }
        return Unexpected(fmt::format("{} is a symbolic link that cannot be followed: {}", link,
                                      reached.error().text));
    }
    auto self = platform::file_info(exe);
    if (!self) return Unexpected(std::move(self).error().text);
    if (reached->id == self->id) return {};
    // Another copy of the same build serves as well.
    if (reached->kind == platform::FileKind::Regular && reached->size == self->size &&
        same_bytes(link, exe)) {
        return {};
    }
    return Unexpected(
        fmt::format("{} is a symbolic link to {}, which is not this program", link, *end));
}

}  // namespace

Expected<JsonDocument, std::string> with_cred_helper(std::string_view text,
                                                     const std::string& registry) {
    JsonDocument config(Json::object());
    if (!is_blank(text)) {
        // The reader's own message would quote the file, which may hold stored logins.
        auto parsed = parse_json(text);
        if (!parsed) {
            // A valid text fails too when its document would be too large to hold, or when
            // it holds a number beyond what can be read.
            if (each_json_key(text, [](int, std::string_view) {}).ok())
                return Unexpected(std::string("it is too large to hold in memory"));
            if (auto at = first_number_out_of_range(text)) {
                return Unexpected(fmt::format("the number at line {}, column {} is out of range",
                                              at->line, at->column));
            }
            return Unexpected(std::string("it is not valid JSON"));
        }
        if (!(*parsed)->is_object())
            return Unexpected(std::string("it does not hold a JSON object"));
        // Every member is written back: one whose number would change is not written.
        if (auto at = first_unkept_number(text)) {
            return Unexpected(
                fmt::format("the number at line {}, column {} would not be written back exactly",
                            at->line, at->column));
        }
        config = std::move(*parsed);
    }
    // A value replaced is emptied first: freeing it the library's way would take memory.
    Json& helpers = (*config)["credHelpers"];
    if (!helpers.is_object()) {
        release_json(helpers);
        helpers = Json::object();
    }
    Json& helper = helpers[registry];
    release_json(helper);
    helper = kHelperName;
    return config;
}

// The helper copy `docker-credential-tavro` beside the running executable.
Expected<std::string, std::string> install_cred_shim(const std::string& dir,
                                                     const std::string& exe) {
    const std::string dest = upgrade::helper_copy_path(dir).string();
    if (auto info = platform::link_info(dest); info && info->kind == platform::FileKind::Link) {
        TAVRO_TRY(check_shim_link(dest, exe));
        return dest;
    }
    auto bytes = platform::read_file(exe, platform::kNoByteLimit);
    if (!bytes) return Unexpected(std::move(bytes).error().text);
    TAVRO_TRY_ASSIGN(auto written, upgrade::write_helper_copy(dir, *bytes));
    return written.string();
}

namespace {

// Places the helper copy beside the running executable; its path, or an error text.
Expected<std::string, std::string> ensure_cred_shim() {
    TAVRO_TRY_ASSIGN(auto exe, upgrade::current_exe());
    std::filesystem::path dir = exe.parent_path();
    if (dir.empty()) return Unexpected(std::string("cannot locate the tavro binary directory"));
    // The bytes come from the running executable, which stays readable even when the file
    // has been moved or replaced since start.
    return install_cred_shim(dir.string(), platform::running_executable());
}

}  // namespace

Result<void> run(const Cli&, const cmd::ConfigureDocker& c, Output& out) {
    const auto home = session::home_dir();
    if (!home) return fail(CliError::failure("HOME not set"));
    std::filesystem::path dir = std::filesystem::path(*home) / ".docker";
    if (auto made = platform::make_folders(dir.string(), platform::FolderMode::user_default());
        !made) {
        return fail(
            CliError::failure(fmt::format("cannot create ~/.docker: {}", made.error().text)));
    }
    const std::string path = (dir / "config.json").string();

    // A linked configuration stays linked: the file at the end of the links is read
    // and replaced (and created when the last link dangles).
    auto target = platform::link_destination(path);
    if (!target) {
        return fail(CliError::failure(fmt::format(
            "cannot read {}: {} (the file was left unchanged)", path, target.error().text)));
    }
    auto text = read_config(*target);
    if (!text) {
        return fail(CliError::failure(
            fmt::format("cannot read {}: {} (the file was left unchanged)", path, text.error())));
    }
    auto config = with_cred_helper(*text, c.registry);
    if (!config) {
        return fail(CliError::failure(fmt::format(
            "cannot update {}: {} (the file was left unchanged)", path, config.error())));
    }
    auto written = platform::replace_file(*target, dump_pretty(*config),
                                          platform::existing_mode(*target).value_or(0600));
    if (!written)
        return fail(
            CliError::failure(fmt::format("cannot write {}: {}", path, written.error().text)));

    auto shim = ensure_cred_shim();
    if (shim) {
        out.line(fmt::format(
            "✓ Configured docker/podman to use the tavro credential helper for {}.\n  helper: {}",
            c.registry, *shim));
    } else {
        out.line(fmt::format(
            "✓ Configured credHelpers for {}, but could not create the docker-credential-tavro "
            "shim ({}).\n  Create it by hand next to tavro: ln -sfn tavro docker-credential-tavro",
            c.registry, shim.error()));
    }
    out.success(Json{{"config", path},
                     {"helper", kHelperName},
                     {"registry", c.registry},
                     {"shim", shim ? Json(*shim) : Json(nullptr)}});
    return {};
}

}  // namespace tavro::commands
