// The grammar table's own rules, which the parse alone cannot show.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/grammar.h"

namespace tavro::cli {
namespace {

// An argument's id names the field it fills. The conversion test gives each argument by its
// name and looks for the value in the field of its id, so a row that took another argument's
// id (`--source` filling `stream`) passes there; it fails here. The id is the name the user
// knows the argument by: an option's long name with `-` as `_`, a positional's value name
// in lower case.
TEST(Grammar, EachIdIsTheNameOfItsArgument) {
    // The names whose id is another word: name -> id.
    const std::map<std::string, std::string> exceptions{{"query", "q"}, {"KEY=VALUE", "pairs"}};

    std::vector<std::string> wrong;
    std::set<std::string> excepted;
    auto check = [&](const Command& c, auto& self) -> void {
        for (const Arg& a : c.args) {
            const std::string name = a.long_name ? a.long_name : a.value_name;
            std::string id = name;
            if (auto e = exceptions.find(name); e != exceptions.end()) {
                id = e->second;
                excepted.insert(name);
            } else {
                for (char& ch : id)
                    ch = ch == '-'
                             ? '_'
                             : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            if (id != a.id) {
                wrong.push_back(fmt::format("{}: {}{} has the id {}, not {}", c.name,
                                            a.long_name ? "--" : "", name, a.id, id));
            }
        }
        for (const Command& sub : c.subs) self(sub, self);
    };
    check(root_command(), check);
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_EQ(excepted.size(), exceptions.size()) << "an exception no argument has";
}

}  // namespace
}  // namespace tavro::cli
