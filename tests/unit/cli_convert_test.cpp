// Every command and sub-command of the grammar converts to its struct, and every argument
// lands in the field of its own name. Each command line gives each argument a value no
// other argument of the line has (texts, numbers near both ends of their kind's range, a
// shell other than the default, two values for a list), and every field of every level is
// compared with what its argument was given, or its default: an argument read into the
// wrong field, read by another argument's id, or not read at all fails here, and so does a
// field that no argument of the grammar fills. (That each grammar row's id is its own
// argument's name, cli_grammar_test checks.) The defaults are the grammar's alone: no field
// has one of its own.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/grammar.h"
#include "cli/parse.h"

namespace tavro::cli {
namespace {

using Path = std::vector<const Command*>;
using Words = std::vector<std::string>;
using Fields = std::map<std::string, std::string>;  // id -> the value, shown as text

// ---- what a field holds, shown as text

std::string shown(bool v) {
    return v ? "true" : "false";
}
std::string shown(const std::string& v) {
    return v;
}
std::string shown(std::int64_t v) {
    return std::to_string(v);
}
std::string shown(std::uint64_t v) {
    return std::to_string(v);
}
std::string shown(cmd::Shell v) {
    return kShellNames[static_cast<std::size_t>(v)];
}
std::string shown(const Texts& v) {
    std::string s = "[";
    for (const std::string& t : v) s += (s.size() > 1 ? ", " : "") + t;
    return s + "]";
}
template <class T>
std::string shown(const std::optional<T>& v) {
    return v ? shown(*v) : "(none)";
}

// What the field of `a` should hold: the values given for it, else the default.
std::string expected(const Arg& a, const Words* given) {
    if (a.kind == Kind::Flag) return shown(given != nullptr);
    if (a.multiple) return shown(given ? *given : Texts{});
    if (given) return given->front();
    return a.default_text ? a.default_text : "(none)";
}

// The name of the member M points at, as the compiler spells it in this function's name
// ("... [with auto M = &tavro::cli::cmd::Logs::stream; ...]").
template <auto M>
std::string_view member_name() {
    std::string_view f = __PRETTY_FUNCTION__;
    f = f.substr(0, f.find_first_of(";]", f.find("M = ")));
    return f.substr(f.rfind("::") + 2);
}

// ---- the levels of a converted command line, read back through the structs' field lists

struct Seen {
    std::string name;
    Fields fields;
    std::vector<std::string> faults;  // a field listed under an id other than its name
};

template <class S>
void see(const S& s, const char* name, std::vector<Seen>& levels);

template <class V>
void see_sub(const std::optional<V>& sub, std::vector<Seen>& levels) {
    if (sub) see_sub(*sub, levels);
}
template <class... T>
void see_sub(const std::variant<T...>& sub, std::vector<Seen>& levels) {
    std::visit([&](const auto& c) { see(c, std::decay_t<decltype(c)>::kName, levels); }, sub);
}

template <class S>
void see(const S& s, const char* name, std::vector<Seen>& levels) {
    Seen level{name, {}, {}};
    if constexpr (requires { S::kFields; }) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            auto field = [&]<auto M>(const char* id) {
                if (member_name<M>() != id)
                    level.faults.push_back(fmt::format("{} read by id {}", member_name<M>(), id));
                if (!level.fields.emplace(id, shown(s.*M)).second)
                    level.faults.push_back(fmt::format("{} listed twice", id));
            };
            (field.template operator()<std::get<I>(S::kFields).member>(std::get<I>(S::kFields).id),
             ...);
        }
        (std::make_index_sequence<std::tuple_size_v<decltype(S::kFields)>>{});
    }
    levels.push_back(std::move(level));
    if constexpr (requires { &S::cmd; }) see_sub(s.cmd, levels);
}

// ---- the command lines

// Values no other argument of a line has, each valid for its kind.
class Values {
  public:
    std::string next(Kind kind) {
        const std::uint64_t n = ++count_;
        switch (kind) {
            case Kind::I64:
                return n % 2 ? std::to_string(std::numeric_limits<std::int64_t>::min() +
                                              static_cast<std::int64_t>(n))
                             : std::to_string(std::numeric_limits<std::int64_t>::max() -
                                              static_cast<std::int64_t>(n));
            case Kind::U64:
                return std::to_string(std::numeric_limits<std::uint64_t>::max() - n);
            case Kind::Size:
                return std::to_string(std::numeric_limits<std::size_t>::max() - n);
            case Kind::Shell:  // never the first, which is also what a failed read gives
                return kShellNames[1 + n % (std::size(kShellNames) - 1)];
            case Kind::Flag:
            case Kind::Text:
                break;
        }
        return fmt::format("value {}", n);
    }

  private:
    std::uint64_t count_ = 0;
};

struct Line {
    Path path;
    Words words;
    std::vector<std::map<std::string, Words>> given;  // per level: id -> its values
};

bool conflict(const Arg& a, const Arg& b) {
    for (const char* id : a.conflicts)
        if (std::string_view(id) == b.id) return true;
    for (const char* id : b.conflicts)
        if (std::string_view(id) == a.id) return true;
    return false;
}

// An option with the level that declares it.
struct Option {
    std::size_t level;
    const Arg* arg;
};

// The command lines of one command: with none of its options, with each one alone, and
// with all of them that go together; its positionals are given on each.
void lines_of(const Path& path, std::vector<Line>& lines) {
    std::vector<Option> options;
    for (std::size_t i = 0; i < path.size(); ++i)
        for (const Arg& a : path[i]->args)
            if (!a.positional && (a.global || i + 1 == path.size())) options.push_back({i, &a});
    auto line = [&](const std::vector<Option>& chosen) {
        Line l{path, {"tavro"}, std::vector<std::map<std::string, Words>>(path.size())};
        for (std::size_t i = 1; i < path.size(); ++i) l.words.emplace_back(path[i]->name);
        Values values;
        for (const Option& o : chosen) {
            Words& given = l.given[o.level][o.arg->id];
            const std::string word = std::string("--") + o.arg->long_name;
            if (o.arg->kind == Kind::Flag) {
                l.words.push_back(word);
                continue;
            }
            for (int k = 0; k < (o.arg->multiple ? 2 : 1); ++k) {
                given.push_back(values.next(o.arg->kind));
                l.words.push_back(word + "=" + given.back());
            }
        }
        for (const Arg& a : path.back()->args) {
            if (!a.positional) continue;
            Words& given = l.given.back()[a.id];
            for (int k = 0; k < (a.multiple ? 2 : 1); ++k) {
                given.push_back(values.next(a.kind));
                l.words.push_back(given.back());
            }
        }
        lines.push_back(std::move(l));
    };
    line({});
    std::vector<Option> together;
    for (const Option& o : options) {
        line({o});
        bool fits = true;
        for (const Option& t : together) fits = fits && !conflict(*o.arg, *t.arg);
        if (fits) together.push_back(o);
    }
    line(together);
}

void walk(const Path& path, std::vector<Line>& lines) {
    if (!path.back()->sub_required) lines_of(path, lines);
    for (const Command& sub : path.back()->subs) {
        Path next = path;
        next.push_back(&sub);
        walk(next, lines);
    }
}

std::string joined(const Words& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

// Parses every line; ends the process with 1 and the line on a refusal, or by the
// conversion's own abort on a read that disagrees with the grammar.
[[noreturn]] void parse_all(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        ParseOutcome out = parse_args(line.words);
        if (const auto* refused = std::get_if<ParseExit>(&out)) {
            std::fprintf(stderr, "refused: %s\n%s", joined(line.words).c_str(),
                         refused->text.c_str());
            std::exit(1);
        }
    }
    std::exit(0);
}

// Where the fields of one level differ from what the grammar's arguments were given.
std::vector<std::string> differences(const Seen& seen, const Command& c, const Fields& want) {
    std::vector<std::string> found;
    if (seen.name != c.name) found.push_back(fmt::format("{} converted as {}", c.name, seen.name));
    for (const auto& [id, value] : want) {
        auto field = seen.fields.find(id);
        if (field == seen.fields.end())
            found.push_back(fmt::format("{}.{}: no field (expected {})", c.name, id, value));
        else if (field->second != value)
            found.push_back(
                fmt::format("{}.{}: holds {}, expected {}", c.name, id, field->second, value));
    }
    for (const auto& [id, value] : seen.fields)
        if (!want.contains(id))
            found.push_back(fmt::format("{}.{}: no such argument (holds {})", c.name, id, value));
    return found;
}

TEST(Convert, EveryArgumentLandsInTheFieldOfItsName) {
    std::vector<Line> lines;
    walk({&root_command()}, lines);
    // First in a child process: a read that disagrees with the grammar stops the program.
    ASSERT_EXIT(parse_all(lines), testing::ExitedWithCode(0), "");

    std::set<std::string> misnamed;  // fields listed under another id, once each
    std::vector<std::string> wrong;  // per line, the fields that hold what they should not
    for (const Line& line : lines) {
        ParseOutcome out = parse_args(line.words);
        ASSERT_TRUE(std::holds_alternative<Cli>(out)) << joined(line.words);
        std::vector<Seen> seen;
        see(std::get<Cli>(out), root_command().name, seen);
        ASSERT_EQ(seen.size(), line.path.size()) << joined(line.words);
        for (std::size_t l = 0; l < seen.size(); ++l) {
            const Command& c = *line.path[l];
            Fields want;
            for (const Arg& a : c.args) {
                auto given = line.given[l].find(a.id);
                want[a.id] = expected(a, given == line.given[l].end() ? nullptr : &given->second);
            }
            for (const std::string& f : seen[l].faults)
                misnamed.insert(fmt::format("{}: {}", c.name, f));
            for (const std::string& d : differences(seen[l], c, want))
                wrong.push_back(joined(line.words) + "\n    " + d);
        }
    }
    EXPECT_EQ(misnamed, std::set<std::string>{});
    std::string first;
    for (std::size_t i = 0; i < wrong.size() && i < 10; ++i) first += "\n  " + wrong[i];
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " fields differ, the first:" << first;
}

// ---- no default but the grammar's

// The fields of a value-initialised S and of every sub-command below it that hold anything
// but the zero of their type.
template <class S>
void defaults_of(const char* name, std::vector<std::string>& found);

template <class... T>
void sub_defaults(std::variant<T...>*, std::vector<std::string>& found) {
    (defaults_of<T>(T::kName, found), ...);
}
template <class V>
void sub_defaults(std::optional<V>*, std::vector<std::string>& found) {
    sub_defaults(static_cast<V*>(nullptr), found);
}

template <class S>
void defaults_of(const char* name, std::vector<std::string>& found) {
    if constexpr (requires { S::kFields; }) {
        const S s{};
        std::apply(
            [&](const auto&... f) {
                auto check = [&](const auto& field) {
                    const auto& v = s.*field.member;
                    if (!(v == std::remove_cvref_t<decltype(v)>{}))
                        found.push_back(fmt::format("{}.{} = {}", name, field.id, shown(v)));
                };
                (check(f), ...);
            },
            S::kFields);
    }
    if constexpr (requires { &S::cmd; })
        sub_defaults(static_cast<decltype(S::cmd)*>(nullptr), found);
}

// A default lives in the grammar alone, where the help reads it and the conversion takes it
// (the test above): a field's own initialiser would be overwritten by the conversion and
// never seen, whatever its value.
TEST(Convert, NoFieldHasADefaultOfItsOwn) {
    std::vector<std::string> found;
    defaults_of<Cli>(root_command().name, found);
    EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
}  // namespace tavro::cli
