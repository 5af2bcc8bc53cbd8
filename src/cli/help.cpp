/*
 * Builds the help page and the usage line for the last command of a path from its table entry.
 * render_help collects rows for the visible sub-commands, the positionals, the command's own
 * options and the global options of the commands above it. It then prints each group as a
 * two-column section. The three argument sections share one width so their descriptions line up,
 * while the command section uses its own. render_usage and arg_display give the short forms that
 * the parser's error messages reuse.
 */
#include "cli/help.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/text.h"

namespace tavro::cli {

namespace {

struct Row {
    std::string left;
    std::string right;
};

// The option column: "-f, --follow", "    --since <SINCE>".
std::string option_left(const Arg& a) {
    // Options without a short name get four spaces, the length of "-f, ", so their long names line
    // up under those that have one.
    std::string s = a.short_name ? fmt::format("-{}, ", a.short_name) : std::string("    ");
    s += fmt::format("--{}", a.long_name);
    if (a.kind != Kind::Flag) s += fmt::format(" <{}>", a.value_name);
    return s;
}

// A required positional shows as "<NAME>" and an optional one as "[NAME]"; "..." marks one that
// takes several words.
std::string positional_display(const Arg& a) {
    std::string s =
        a.required ? fmt::format("<{}>", a.value_name) : fmt::format("[{}]", a.value_name);
    if (a.multiple) s += "...";
    return s;
}

// Appends the default and, for the Shell kind, the accepted shells to the help text, one space
// apart; with no help text no leading space is added.
std::string describe(const Arg& a) {
    std::string s = a.help ? a.help : "";
    auto add = [&s](const std::string& part) {
        if (!s.empty()) s += ' ';
        s += part;
    };
    if (a.default_text) add(fmt::format("[default: {}]", a.default_text));
    if (a.kind == Kind::Shell) {
        std::string list;
        for (const char* shell : kShellNames)
            list += (list.empty() ? "" : ", ") + std::string(shell);
        add(fmt::format("[possible values: {}]", list));
    }
    return s;
}

void section(std::string& page, const char* title, const std::vector<Row>& rows,
             std::size_t width) {
    if (rows.empty()) return;
    page += fmt::format("\n{}:\n", title);
    for (const Row& r : rows) {
        // A row without a description is printed unpadded, so it gets no trailing spaces.
        std::string line = "  " + (r.right.empty() ? r.left : pad_right(r.left, width) + r.right);
        page += line + "\n";
    }
}

std::size_t widest(const std::vector<Row>& rows) {
    std::size_t w = 0;
    for (const Row& r : rows) w = std::max(w, char_count(r.left));
    // The +2 leaves a two-space gap after the widest left column; for example "-h, --help" has 10
    // characters, giving width 12.
    return w + 2;
}

}  // namespace

std::string arg_display(const Arg& a) {
    if (a.positional) return positional_display(a);
    std::string s = fmt::format("--{}", a.long_name);
    if (a.kind != Kind::Flag) s += fmt::format(" <{}>", a.value_name);
    return s;
}

std::string render_usage(const std::string& bin, const Path& path) {
    std::string s = bin;
    for (std::size_t i = 1; i < path.size(); ++i) s += fmt::format(" {}", path[i]->name);
    s += " [OPTIONS]";
    const Command& c = *path.back();
    for (const Arg& a : c.args)
        if (a.positional) s += " " + positional_display(a);
    if (c.has_subs()) s += c.sub_required ? " <COMMAND>" : " [COMMAND]";
    return s;
}

std::string render_help(const std::string& bin, const Path& path, bool long_form) {
    const Command& c = *path.back();
    std::string page;
    const char* about = long_form && c.long_about ? c.long_about : c.about;
    if (about) page += fmt::format("{}\n\n", about);
    page += fmt::format("Usage: {}\n", render_usage(bin, path));

    std::vector<Row> commands;
    for (const Command& sub : c.subs)
        if (!sub.hidden) commands.push_back({sub.name, sub.about ? sub.about : ""});
    // The built-in help sub-command is listed last whenever the command has sub-commands, even if
    // all of them are hidden.
    if (c.has_subs()) commands.push_back({"help", kHelpCommandAbout});

    std::vector<Row> positionals;
    std::vector<Row> options;
    for (const Arg& a : c.args) {
        if (a.positional)
            positionals.push_back({positional_display(a), describe(a)});
        else
            options.push_back({option_left(a), describe(a)});
    }
    // Without a long description, -h and --help print the same page, so the hint about the other
    // form is only added when one exists.
    const char* help_text = !c.long_about ? "Print help"
                            : long_form   ? "Print help (see a summary with '-h')"
                                          : "Print help (see more with '--help')";
    options.push_back({"-h, --help", help_text});
    if (c.version) options.push_back({"-V, --version", "Print version"});
    // Global options of the commands above, nearest first.
    std::vector<Row> globals;
    // Starts at the parent and walks up to the root, skipping the current command, whose global
    // options are already in the Options section.
    for (std::size_t i = path.size() - 1; i-- > 0;)
        for (const Arg& a : path[i]->args)
            if (a.global && !a.positional) globals.push_back({option_left(a), describe(a)});

    // The command section is left out so that long sub-command names do not widen the argument
    // columns.
    std::size_t arg_width = std::max({widest(positionals), widest(options), widest(globals)});
    section(page, "Commands", commands, widest(commands));
    section(page, "Arguments", positionals, arg_width);
    section(page, "Options", options, arg_width);
    section(page, "Global options", globals, arg_width);
    return page;
}

}  // namespace tavro::cli
