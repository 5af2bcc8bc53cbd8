// `tavro upgrade`: report or install another published build of the program.
#include <fmt/format.h>

#include "commands/self/self.h"
#include "core/text.h"
#include "upgrade/endpoints.h"
#include "upgrade/fetch.h"
#include "upgrade/replace.h"
#include "upgrade/version.h"

namespace tavro::commands {

namespace {

constexpr const char* kCurrent = TAVRO_VERSION;

std::string requested_version(std::string_view text) {
    // Leading v's are stripped after trimming, so " v1.2.3" and "vv1.2.3" both ask for 1.2.3.
    text = trim(text);
    while (text.starts_with('v')) text.remove_prefix(1);
    return std::string(text);
}

}  // namespace

Result<void> run(const Cli&, const cmd::Upgrade& c, Output& out) {
    std::string target;
    if (c.version) {
        target = requested_version(*c.version);
    } else {
        // Without --version the latest published version is fetched, and failing to get it exits
        // with the network code.
        auto latest = upgrade::latest_version(upgrade::cli_base());
        if (!latest) return fail(CliError::make(Exit::Network, std::move(latest).error()));
        target = std::move(latest).value();
    }
    const std::string current = kCurrent;
    const bool newer = upgrade::is_newer(target, current);
    const bool same = target == current;

    // --check only reports the comparison and returns before any download, even when --force is
    // given.
    if (c.check) {
        out.line(
            newer ? fmt::format("tavro {} — {} is available (run: tavro upgrade)", current, target)
                  : fmt::format("tavro {} — up to date", current));
        out.success(Json{{"current", current}, {"latest", target}, {"upgradeAvailable", newer}});
        return {};
    }
    const Json unchanged{{"changed", false}, {"current", current}, {"latest", target}};
    // Reinstalling the version already running needs --force, even when it is named with
    // --version.
    if (same && !c.force) {
        out.line(fmt::format("tavro {} — already up to date", current));
        out.success(unchanged);
        return {};
    }
    // An older target is refused only when it came from the published latest; naming it with
    // --version, or passing --force, goes on to downgrade. For example, running 2.0 with 1.9
    // published stops here, but --version 1.9 installs 1.9.
    if (!newer && !c.force && !c.version) {
        out.line(
            fmt::format("tavro {0} is newer than the published {1} — not downgrading (use --force, "
                        "or --version {1})",
                        current, target));
        out.success(unchanged);
        return {};
    }

    // Both the platform build and the binary's own path are checked before anything is downloaded.
    auto asset = upgrade::asset_name();
    if (!asset) {
        return fail(CliError::failure(
            fmt::format("no published build for {}-{} — install manually from {}",
                        upgrade::build_os(), upgrade::build_arch(), upgrade::default_cli_base())));
    }
    auto exe = upgrade::current_exe();
    if (!exe)
        return fail(
            CliError::failure(fmt::format("cannot locate the running binary: {}", exe.error())));

    out.line(fmt::format("downloading tavro {} ({}) ...", target, *asset));
    // Flushing makes the downloading line appear before the download blocks.
    out.flush();
    auto bytes = upgrade::download_verified(upgrade::pkg_base(), target, *asset);
    // Download failures exit with the network code, the same as the version lookup.
    if (!bytes) return fail(CliError::make(Exit::Network, std::move(bytes).error()));

    // The running binary is touched only after the download succeeded; the advice on failure names
    // the folder that holds the binary.
    if (auto replaced = upgrade::replace_executable(*exe, *bytes); !replaced) {
        CliError e = CliError::failure(fmt::format(
            "{}\n  If {} is not writable by you, re-run with sudo or reinstall with: curl -fsSL {} "
            "| sh",
            replaced.error(), exe->parent_path().string(), upgrade::default_cli_base()));
        e.multiline = true;  // the advice goes on a line of its own
        return fail(std::move(e));
    }
    // An empty result is not an error: no line is printed for it, and credentialHelper is null.
    auto helper = upgrade::refresh_cred_helper(*exe, *bytes);

    out.line(fmt::format("tavro {} -> {}  ({})", current, target, exe->string()));
    if (helper) out.line(fmt::format("refreshed credential helper: {}", helper->string()));
    out.success(Json{{"changed", true},
                     {"credentialHelper", helper ? Json(helper->string()) : Json(nullptr)},
                     {"current", current},
                     {"latest", target},
                     {"path", exe->string()}});
    return {};
}

}  // namespace tavro::commands
