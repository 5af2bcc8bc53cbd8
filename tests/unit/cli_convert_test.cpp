// Every command and sub-command of the grammar converts to its struct, with each of its
// options given and with all of them at once: a field read by an id the grammar does not
// declare for that command, or read as another kind, stops the conversion (and so the
// program) here rather than in a user's hands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "cli/grammar.h"
#include "cli/parse.h"

namespace tavro::cli {
namespace {

using Path = std::vector<const Command*>;

// A value the parser accepts for an argument of this kind.
const char* value_of(const Arg& a) {
    switch (a.kind) {
        case Kind::I64:
            return "-1";
        case Kind::U64:
        case Kind::Size:
            return "1";
        case Kind::Shell:
            return "zsh";
        case Kind::Flag:
        case Kind::Text:
            break;
    }
    return "x";
}

bool conflict(const Arg& a, const Arg& b) {
    for (const char* id : a.conflicts)
        if (std::string_view(id) == b.id) return true;
    for (const char* id : b.conflicts)
        if (std::string_view(id) == a.id) return true;
    return false;
}

// The command lines of one command: with none of its options, with each one, and with
// all of them that go together.
void lines_of(const Path& path, std::vector<std::vector<std::string>>& lines) {
    const Command& leaf = *path.back();
    std::vector<std::string> names{"tavro"}, positionals;
    for (std::size_t i = 1; i < path.size(); ++i) names.emplace_back(path[i]->name);
    for (const Arg& a : leaf.args)
        if (a.positional) positionals.emplace_back(value_of(a));
    std::vector<const Arg*> options;
    for (std::size_t i = 0; i < path.size(); ++i)
        for (const Arg& a : path[i]->args)
            if (!a.positional && (a.global || i + 1 == path.size())) options.push_back(&a);
    auto line = [&](const std::vector<const Arg*>& given) {
        std::vector<std::string> words = names;
        for (const Arg* a : given) {
            std::string word = std::string("--") + a->long_name;
            if (a->kind != Kind::Flag) word += std::string("=") + value_of(*a);
            words.push_back(word);
        }
        words.insert(words.end(), positionals.begin(), positionals.end());
        lines.push_back(words);
    };
    line({});
    std::vector<const Arg*> together;
    for (const Arg* a : options) {
        line({a});
        bool fits = true;
        for (const Arg* b : together) fits = fits && !conflict(*a, *b);
        if (fits) together.push_back(a);
    }
    line(together);
}

void walk(const Path& path, std::vector<std::vector<std::string>>& lines) {
    if (!path.back()->sub_required) lines_of(path, lines);
    for (const Command& sub : path.back()->subs) {
        Path next = path;
        next.push_back(&sub);
        walk(next, lines);
    }
}

// Converts every line; ends the process with 1 and the line on a refusal, or by the
// conversion's own abort on a mismatch.
[[noreturn]] void convert_all(const std::vector<std::vector<std::string>>& lines) {
    for (const auto& words : lines) {
        ParseOutcome out = parse_args(words);
        const Cli* cli = std::get_if<Cli>(&out);
        if (!cli || words[1] != command_name(cli->cmd)) {
            std::string shown;
            for (const auto& w : words) shown += " " + w;
            std::fprintf(stderr, "not converted:%s\n%s", shown.c_str(),
                         cli ? "" : std::get<ParseExit>(out).text.c_str());
            std::exit(1);
        }
    }
    std::exit(0);
}

TEST(Convert, EveryCommandWithEveryOption) {
    std::vector<std::vector<std::string>> lines;
    walk({&root_command()}, lines);
    // Every command of the tree, each with its options (the root's among them).
    EXPECT_GT(lines.size(), 200u);
    EXPECT_EXIT(convert_all(lines), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavro::cli
