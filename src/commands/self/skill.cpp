// `tavro skill`: print the bundled Claude Code skill document, or install it as SKILL.md.
#include <fmt/format.h>

#include <filesystem>
#include <string_view>

#include "commands/self/self.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "session/env.h"

namespace tavro::resources {
// The embedded document is read by pointer and length, so it needs no terminating NUL.
extern const char SKILL_md[];
extern const std::size_t SKILL_md_size;
}  // namespace tavro::resources

namespace tavro::commands {

namespace {

namespace fs = std::filesystem;

std::string_view skill_document() {
    return {resources::SKILL_md, resources::SKILL_md_size};
}

}  // namespace

Result<void> run(const Cli&, const cmd::Skill& c, Output& out) {
    const std::string_view doc = skill_document();
    if (!c.install) {
        // Only the printed text is trimmed; the "bytes" field reports the size of the untrimmed
        // document.
        out.line(trim(doc));
        out.success(Json{{"action", "print"}, {"bytes", doc.size()}, {"name", "tavro"}});
        return {};
    }

    fs::path folder;
    if (c.dir) {
        folder = *c.dir;
    } else {
        auto home = session::home_dir();
        // If the default home lookup gives nothing, USERPROFILE is tried; when both are missing
        // the install fails instead of guessing a folder.
        if (!home) home = session::home_dir("USERPROFILE");
        if (!home)
            return fail(CliError::failure("cannot locate home dir — set HOME or pass --dir"));
        folder = fs::path(*home) / ".claude" / "skills" / "tavro";
    }

    // The whole folder chain is created first, so a --dir that does not exist yet still works.
    if (auto made = platform::make_folders(folder.string(), platform::FolderMode::user_default());
        !made) {
        return fail(CliError::failure(
            fmt::format("cannot create {}: {}", folder.string(), made.error().text)));
    }

    fs::path file = folder / "SKILL.md";
    // Each failure here or above is reported with the path and the platform's error text, and
    // nothing is reported as installed.
    if (auto written = platform::write_file_in_place(file.string(), doc, 0644); !written) {
        return fail(CliError::failure(
            fmt::format("cannot write {}: {}", file.string(), written.error().text)));
    }
    out.line(fmt::format("tavro: installed Claude Code skill -> {}", file.string()));
    out.success(Json{{"action", "install"}, {"name", "tavro"}, {"path", file.string()}});
    return {};
}

}  // namespace tavro::commands
