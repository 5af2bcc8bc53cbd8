// `tavro skill`: print the bundled Claude Code skill document, or install it as SKILL.md.
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "commands/self/self.h"

namespace tavro::resources {
extern const char SKILL_md[];
extern const std::size_t SKILL_md_size;
}  // namespace tavro::resources

namespace tavro {

namespace {

namespace fs = std::filesystem;

std::string_view skill_document() {
    return {resources::SKILL_md, resources::SKILL_md_size};
}

// Strips trailing spaces and the controls tab through carriage return (tab, LF, VT, FF, CR); the
// start of the text is left alone.
std::string_view trim_end(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r')))
        s.remove_suffix(1);
    return s;
}

// Creates or truncates the file and writes all of `text`; returns errno on failure.
int write_file(const fs::path& path, std::string_view text) {
    // O_TRUNC keeps a shorter document from leaving old bytes at the end; O_CLOEXEC keeps the
    // descriptor from passing into child processes.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = 0;
    // A short write goes on from where it stopped; EINTR repeats the same write without using up
    // any text.
    while (!text.empty() && err == 0) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    // The descriptor is closed on every path, and a close error is reported only when no write
    // error came first.
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

}  // namespace

Status cmd_skill(bool install, const OptText& dir, Output& out) {
    const std::string_view doc = skill_document();
    if (!install) {
        out.line(trim_end(doc));
        out.success(Json{{"action", "print"}, {"bytes", doc.size()}, {"name", "tavro"}});
        return {};
    }

    fs::path folder;
    if (dir) {
        folder = *dir;
    } else {
        const char* home = std::getenv("HOME");
        // USERPROFILE is read only when HOME is unset.
        if (!home) home = std::getenv("USERPROFILE");
        if (!home)
            return fail(CliError::failure("cannot locate home dir — set HOME or pass --dir"));
        folder = fs::path(home) / ".claude" / "skills" / "tavro";
    }

    std::error_code ec;
    // With an empty --dir no folder is made, and the file becomes SKILL.md in the working
    // directory.
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (ec)
        return fail(
            CliError::failure(fmt::format("cannot create {}: {}", folder.string(), ec.message())));

    fs::path file = folder / "SKILL.md";
    // write_file returns an errno value, which strerror turns into text.
    if (int err = write_file(file, doc); err != 0) {
        return fail(CliError::failure(
            fmt::format("cannot write {}: {}", file.string(), std::strerror(err))));
    }
    out.line(fmt::format("tavro: installed Claude Code skill -> {}", file.string()));
    out.success(Json{{"action", "install"}, {"name", "tavro"}, {"path", file.string()}});
    return {};
}

}  // namespace tavro
