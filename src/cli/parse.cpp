// The command-line parser: walks the words once against the command table, collecting
// options and positionals level by level, then checks what can only be checked at the
// end (required words, conflicts, a missing sub-command) and converts the result.
#include "cli/parse.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include "cli/convert.h"
#include "cli/help.h"
#include "cli/matches.h"
#include "core/number.h"
#include "core/utf8.h"
#include "platform/platform.h"

namespace tavro::cli {

namespace {

// A word the parser reads as an option rather than as a value.
bool looks_like_option(std::string_view w) {
    // A lone "-" has size 1 and stays a plain word, but "-5" counts as an option, so a negative
    // value must be given as "--opt=-5".
    return w.size() >= 2 && w[0] == '-';
}

// Strips any directory part from the first word so messages show just the program name; an empty
// first word, or one ending in a separator, falls back to "tavro".
std::string program_name(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return "tavro";
    std::string_view p = args[0];
    if (auto slash = p.find_last_of(platform::kPathSeparators); slash != std::string_view::npos)
        p.remove_prefix(slash + 1);
    return p.empty() ? "tavro" : std::string(p);
}

// Going on with the parse, or what it ends with.
using Step = Expected<void, ParseExit>;

// Holds one parse: the words, the program name used in messages and the stack of levels, which
// grows by one each time a sub-command word is matched. Every helper returns a Step whose
// unexpected value is the ParseExit the whole parse ends with.
class Parser {
  public:
    explicit Parser(const std::vector<std::string>& args) : args_(args), bin_(program_name(args)) {
        // The root level, with word index 0, starts the stack, so levels_ is never empty, which
        // path(), back() and finish rely on.
        levels_.push_back(Level{&cli::root_command(), {}, 0, 0});
    }

    Expected<Cli, ParseExit> run();

  private:
    // Where an option was found: the argument and the level that declares it.
    struct Found {
        const Arg* arg;
        // Index into levels_ of the declaring command, which for a global option can be above the
        // current one; the hit is recorded at that level.
        std::size_t level;
    };

    Path path() const {
        Path p;
        for (const Level& l : levels_) p.push_back(l.cmd);
        return p;
    }
    // Each ends the parse.
    Unexpected<ParseExit> usage_error(const std::string& message) const {
        // Exit code 2 on stderr, with the usage of the path reached so far, so an error after a
        // sub-command shows that sub-command's usage.
        return Unexpected(
            ParseExit{2,
                      fmt::format("error: {}\n\nUsage: {}\n\nFor more information, try '--help'.\n",
                                  message, cli::render_usage(bin_, path())),
                      true});
    }
    // Requested help exits 0 on stdout; the same page on stderr with code 2 serves a command typed
    // without its required sub-command.
    Unexpected<ParseExit> help(const Path& p, bool long_form, bool to_stderr) const {
        return Unexpected(
            ParseExit{to_stderr ? 2 : 0, cli::render_help(bin_, p, long_form), to_stderr});
    }
    static Unexpected<ParseExit> version() {
        return Unexpected(ParseExit{0, fmt::format("tavro {}\n", TAVRO_VERSION), false});
    }

    std::optional<Found> find_long(std::string_view name) const;
    std::optional<Found> find_short(char c) const;
    const Arg* trailing_start() const;
    Step record(const Found& f, std::optional<std::string> value);
    Step check_value(const Arg& a, const std::string& value) const;
    Step long_option(const std::string& word, std::size_t& i, bool& trailing);
    Step short_cluster(const std::string& word, std::size_t& i, bool& trailing);
    Step plain_word(const std::string& word, std::size_t i, bool dashdash, bool& trailing);
    Step help_command(std::size_t i) const;
    Step take_value(const Found& f, std::string_view shown, std::size_t& i);
    Step finish() const;

    const std::vector<std::string>& args_;
    std::string bin_;
    Levels levels_;
};

std::optional<Parser::Found> Parser::find_long(std::string_view name) const {
    // Searches from the current command up to the root. An option of a command above matches only
    // if it is global, and the nearest declaring level wins.
    for (std::size_t l = levels_.size(); l-- > 0;) {
        for (const Arg& a : levels_[l].cmd->args) {
            if (a.positional || name != a.long_name) continue;
            if (l + 1 == levels_.size() || a.global) return Found{&a, l};
        }
    }
    return std::nullopt;
}

std::optional<Parser::Found> Parser::find_short(char c) const {
    for (std::size_t l = levels_.size(); l-- > 0;) {
        for (const Arg& a : levels_[l].cmd->args) {
            if (a.positional || a.short_name != c) continue;
            if (l + 1 == levels_.size() || a.global) return Found{&a, l};
        }
    }
    return std::nullopt;
}

// The current command's trailing positional, while it has not started yet.
const Arg* Parser::trailing_start() const {
    // An unknown option-like word can begin the trailing positional only before any of its words
    // are recorded; once trailing mode is on, run sends words there directly.
    const Level& cur = levels_.back();
    for (const Arg& a : cur.cmd->args)
        if (a.trailing && !cur.find(a.id)) return &a;
    return nullptr;
}

Step Parser::check_value(const Arg& a, const std::string& value) const {
    std::string why;
    if (a.kind == Kind::I64) {
        if (auto v = parse_i64(value); !v) why = std::move(v).error();
    } else if (a.kind == Kind::U64 || a.kind == Kind::Size) {
        if (auto v = parse_u64(value); !v) why = std::move(v).error();
    } else if (a.kind == Kind::Shell) {
        // A shell name must match exactly, case included; the error lists every name in table
        // order.
        for (const char* shell : cli::kShellNames)
            if (value == shell) return {};
        std::string list;
        for (const char* shell : cli::kShellNames)
            list += (list.empty() ? "" : ", ") + std::string(shell);
        return usage_error(fmt::format("invalid value '{}' for '{}'\n  [possible values: {}]",
                                       value, cli::arg_display(a), list));
    }
    if (why.empty()) return {};
    return usage_error(
        fmt::format("invalid value '{}' for '{}': {}", value, cli::arg_display(a), why));
}

// The value is checked before anything is stored, so a bad value leaves the level unchanged. A
// repeat of a non-multiple argument is an error, flags included, while a multiple one appends to
// its existing hit, keeping values in command-line order.
Step Parser::record(const Found& f, std::optional<std::string> value) {
    const Arg& a = *f.arg;
    if (value) {
        TAVRO_TRY(check_value(a, *value));
    }
    Level& level = levels_[f.level];
    for (Hit& h : level.hits) {
        if (h.arg != &a) continue;
        if (!a.multiple) {
            return usage_error(fmt::format("the argument '{}' cannot be used multiple times",
                                           cli::arg_display(a)));
        }
        if (value) h.values.push_back(std::move(*value));
        return {};
    }
    Hit hit{&a, {}};
    if (value) hit.values.push_back(std::move(*value));
    level.hits.push_back(std::move(hit));
    return {};
}

// The value of an option given without "=": the next word, unless there is none or it
// reads as an option itself.
Step Parser::take_value(const Found& f, std::string_view shown, std::size_t& i) {
    const Arg& a = *f.arg;
    // i points at the word after the option, which is taken only when it is not option-like. The
    // tip points to the "=" form, which skips this check: "--since -5" fails but "--since=-5"
    // passes.
    if (i >= args_.size() || looks_like_option(args_[i])) {
        std::string msg =
            fmt::format("a value is required for '{}' but none was supplied", cli::arg_display(a));
        if (i < args_.size())
            msg += fmt::format("\n\n  tip: to pass '{}' as a value, use '{}={}'", args_[i], shown,
                               args_[i]);
        return usage_error(msg);
    }
    return record(f, args_[i++]);
}

Step Parser::long_option(const std::string& word, std::size_t& i, bool& trailing) {
    // Drops the leading "--" and splits at the first "=", so "--name=a=b" gives the name "name"
    // and the value "a=b".
    std::string_view body = std::string_view(word).substr(2);
    std::optional<std::string> value;
    if (auto eq = body.find('='); eq != std::string_view::npos) {
        value = std::string(body.substr(eq + 1));
        body = body.substr(0, eq);
    }
    auto flag_value = [&](std::string_view name) {
        return usage_error(fmt::format(
            "unexpected value '{}' for '--{}' found; no more were expected", *value, name));
    };
    // --help is recognised at every level before the table lookup and gives the long form;
    // --version is special only at the root and is looked up like any other name deeper down.
    if (body == "help") return value ? flag_value(body) : help(path(), true, false);
    if (body == "version" && levels_.size() == 1) {
        return value ? flag_value(body) : version();
    }
    auto found = find_long(body);
    if (!found) {
        // An unknown long option becomes the first word of the current command's trailing
        // positional when that has not started yet. Trailing mode then turns on so that the
        // remaining words follow it.
        if (const Arg* t = trailing_start()) {
            trailing = true;
            return record(Found{t, levels_.size() - 1}, word);
        }
        return usage_error(fmt::format(
            "unexpected argument '--{}' found\n\n  tip: to pass '{}' as a value, use '-- {}'", body,
            word, word));
    }
    // Flags reject "=value"; other kinds take the inline value, including an empty one from
    // "--name=", or else the next word.
    if (found->arg->kind == Kind::Flag) {
        if (value) return flag_value(body);
        return record(*found, std::nullopt);
    }
    if (value) return record(*found, std::move(value));
    return take_value(*found, word, i);
}

Step Parser::short_cluster(const std::string& word, std::size_t& i, bool& trailing) {
    // Reads "-abc" letter by letter. Flags are recorded and the loop goes on; the first letter
    // that takes a value consumes the rest of the word, after an optional "=", or the next word if
    // it is the last letter. With f a flag and n taking a value, "-fn5" records f and n=5.
    for (std::size_t j = 1; j < word.size(); ++j) {
        char c = word[j];
        bool has_eq = j + 1 < word.size() && word[j + 1] == '=';
        // -h works at every level and -V only at the root; either ends the parse at once, even
        // after earlier letters of the cluster were recorded.
        if (c == 'h' || (c == 'V' && levels_.size() == 1)) {
            if (has_eq) {
                return usage_error(
                    fmt::format("unexpected value '{}' for '-{}' found; no more were expected",
                                word.substr(j + 2), c));
            }
            if (c == 'h') return help(path(), false, false);
            return version();
        }
        auto found = find_short(c);
        if (!found) {
            // Only a cluster whose first letter is unknown may start the trailing positional; an
            // unknown letter further in is an error.
            if (j == 1) {
                if (const Arg* t = trailing_start()) {
                    trailing = true;
                    return record(Found{t, levels_.size() - 1}, word);
                }
            }
            // The message shows the whole UTF-8 character that begins at the unknown byte, not
            // just that byte.
            return usage_error(fmt::format(
                "unexpected argument '-{}' found\n\n  tip: to pass '{}' as a value, use '-- {}'",
                std::string_view(word).substr(j, utf8_lead_length(static_cast<unsigned char>(c))),
                word, word));
        }
        if (found->arg->kind == Kind::Flag) {
            if (has_eq) {
                return usage_error(
                    fmt::format("unexpected value '{}' for '-{}' found; no more were expected",
                                word.substr(j + 2), c));
            }
            TAVRO_TRY(record(*found, std::nullopt));
            continue;
        }
        std::string rest = word.substr(j + 1);
        if (!rest.empty() && rest[0] == '=') rest.erase(0, 1);
        // "-n=" records an empty value; the next word is taken only when the letter ends the word.
        if (!rest.empty() || j + 1 < word.size()) return record(*found, std::move(rest));
        return take_value(*found, fmt::format("-{}", c), i);
    }
    return {};
}

// `help` as a sub-command: the words after it name the command whose help is wanted.
Step Parser::help_command(std::size_t i) const {
    // Follows the words after "help" down the sub-command tree from the current command, accepting
    // hidden aliases, and shows the long help of where it stops. Any other word is an error,
    // options included. A further "help" ends the walk only at a command with sub-commands.
    Path p = path();
    for (; i < args_.size(); ++i) {
        const std::string& w = args_[i];
        const Command* next = nullptr;
        for (const Command& sub : p.back()->subs)
            if (w == sub.name || (sub.hidden_alias && w == sub.hidden_alias)) next = &sub;
        if (!next) {
            if (w == "help" && p.back()->has_subs()) break;
            return usage_error(fmt::format("unrecognized subcommand '{}'", w));
        }
        p.push_back(next);
    }
    return help(p, true, false);
}

Step Parser::plain_word(const std::string& word, std::size_t i, bool dashdash, bool& trailing) {
    Level& cur = levels_.back();
    // While the current command has sub-commands, a plain word must name one of them or be "help";
    // that command's positionals can only be reached after "--".
    if (cur.cmd->has_subs() && !dashdash) {
        if (word == "help") return help_command(i + 1);
        for (const Command& sub : cur.cmd->subs) {
            if (word == sub.name || (sub.hidden_alias && word == sub.hidden_alias)) {
                // The new level keeps the index of its name word, which finish compares with the
                // word count to tell whether anything followed it.
                levels_.push_back(Level{&sub, {}, 0, i});
                return {};
            }
        }
        return usage_error(fmt::format("unrecognized subcommand '{}'", word));
    }
    // Positionals fill in declaration order. next_positional counts the single-word ones already
    // used and is not advanced past a multiple one, so that one takes every later plain word. With
    // <SRC> then <DST>..., the first word goes to SRC and all later ones to DST.
    std::size_t seen = 0;
    for (const Arg& a : cur.cmd->args) {
        if (!a.positional) continue;
        if (seen++ < cur.next_positional) continue;
        if (!a.multiple) ++cur.next_positional;
        if (a.trailing) trailing = true;
        return record(Found{&a, levels_.size() - 1}, word);
    }
    return usage_error(fmt::format("unexpected argument '{}' found", word));
}

// Checks that need the whole command line: a missing sub-command, missing required
// positionals and conflicting options.
Step Parser::finish() const {
    const Level& last = levels_.back();
    if (last.cmd->sub_required) {
        // If the command needing a sub-command was the last word typed, its help goes to stderr
        // with exit 2. If more words followed it, the error names the command path and lists the
        // visible sub-commands.
        if (last.word_index + 1 == args_.size()) return help(path(), false, true);
        std::string names;
        for (const Command& sub : last.cmd->subs)
            if (!sub.hidden) names += std::string(sub.name) + ", ";
        std::string shown = bin_;
        for (std::size_t l = 1; l < levels_.size(); ++l)
            shown += fmt::format(" {}", levels_[l].cmd->name);
        return usage_error(
            fmt::format("'{}' requires a subcommand but one was not provided\n  "
                        "[subcommands: {}help]",
                        shown, names));
    }
    std::string missing;
    for (const Arg& a : last.cmd->args)
        if (a.positional && a.required && !last.find(a.id)) missing += "\n  " + cli::arg_display(a);
    if (!missing.empty())
        return usage_error("the following required arguments were not provided:" + missing);

    // Conflicts are checked only between hits of the same level, and in both directions, so
    // declaring the conflict on either argument is enough; the first clashing pair in record order
    // is reported.
    for (const Level& level : levels_) {
        for (std::size_t x = 0; x < level.hits.size(); ++x) {
            for (std::size_t y = x + 1; y < level.hits.size(); ++y) {
                const Arg& a = *level.hits[x].arg;
                const Arg& b = *level.hits[y].arg;
                bool clash = false;
                for (const char* id : a.conflicts) clash = clash || std::string_view(id) == b.id;
                for (const char* id : b.conflicts) clash = clash || std::string_view(id) == a.id;
                if (clash) {
                    return usage_error(fmt::format("the argument '{}' cannot be used with '{}'",
                                                   cli::arg_display(a), cli::arg_display(b)));
                }
            }
        }
    }
    return {};
}

Expected<Cli, ParseExit> Parser::run() {
    // Every word except the program name is checked before any is parsed; the message does not say
    // which word failed.
    for (std::size_t k = 1; k < args_.size(); ++k) {
        if (!valid_utf8(args_[k]))
            return usage_error("invalid UTF-8 was detected in one or more arguments");
    }
    bool dashdash = false;  // a bare "--" was seen: every later word is positional
    bool trailing = false;  // the trailing list has started: every later word joins it
    std::size_t i = 1;
    while (i < args_.size()) {
        const std::string& word = args_[i++];
        // Once trailing mode is on, every word, "--" and option-like ones included, goes to the
        // current command's trailing positional.
        if (trailing) {
            const Arg* t = nullptr;
            for (const Arg& a : levels_.back().cmd->args)
                if (a.trailing) t = &a;
            TAVRO_TRY(record(Found{t, levels_.size() - 1}, word));
        } else if (!dashdash && word == "--") {
            dashdash = true;
        } else if (!dashdash && word.size() > 2 && word.starts_with("--")) {
            TAVRO_TRY(long_option(word, i, trailing));
        } else if (!dashdash && looks_like_option(word)) {
            TAVRO_TRY(short_cluster(word, i, trailing));
        } else {
            // i has already moved past the word, so i - 1 is its own index, which becomes a new
            // level's word index.
            TAVRO_TRY(plain_word(word, i - 1, dashdash, trailing));
        }
    }
    TAVRO_TRY(finish());
    // convert turns the levels into the Cli; if it fails, its error text is reported as a usage
    // error.
    auto cli = cli::convert(levels_);
    if (!cli) {
        // Reported against the root, like any parse error.
        levels_.resize(1);
        return usage_error(cli.error());
    }
    return std::move(cli).value();
}

}  // namespace

// Returns either the parsed Cli or the ParseExit with its exit code, text and stream; help and
// version requests also end up as a ParseExit.
ParseOutcome parse_args(const std::vector<std::string>& args) {
    auto cli = Parser(args).run();
    if (!cli) return std::move(cli).error();
    return std::move(cli).value();
}

}  // namespace tavro::cli
