// The grammar table and the command structs name the same commands in the same order:
// a parse is converted to the struct whose kName is the parsed name, and the entry hands
// that struct to its handler.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/grammar.h"

namespace tavro::cli {
namespace {

template <class V, std::size_t... I>
std::vector<std::string> struct_names(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, V>::kName...};
}

template <class V>
std::vector<std::string> struct_names() {
    return struct_names<V>(std::make_index_sequence<std::variant_size_v<V>>{});
}

std::vector<std::string> grammar_names(const cli::Command& parent) {
    std::vector<std::string> names;
    for (const cli::Command& c : parent.subs) names.emplace_back(c.name);
    return names;
}

const cli::Command& grammar_command(std::string_view name) {
    for (const cli::Command& c : cli::root_command().subs) {
        if (name == c.name) return c;
    }
    ADD_FAILURE() << "no command " << name;
    return cli::root_command();
}

TEST(CommandNames, GrammarAndStructsAgree) {
    EXPECT_EQ(struct_names<Cmd>(), grammar_names(cli::root_command()));
    EXPECT_EQ(struct_names<LogsCmd>(), grammar_names(grammar_command(cmd::Logs::kName)));
    EXPECT_EQ(struct_names<SecretsCmd>(), grammar_names(grammar_command(cmd::Secrets::kName)));
    EXPECT_EQ(struct_names<DomainsCmd>(), grammar_names(grammar_command(cmd::Domains::kName)));
    EXPECT_EQ(struct_names<ProjectsCmd>(), grammar_names(grammar_command(cmd::Projects::kName)));
    EXPECT_EQ(struct_names<PgCmd>(), grammar_names(grammar_command(cmd::Pg::kName)));

    // No other command has sub-commands that the lines above would miss.
    std::vector<std::string> groups;
    for (const cli::Command& c : cli::root_command().subs) {
        if (c.has_subs()) groups.emplace_back(c.name);
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"logs", "secrets", "domains", "projects", "pg"}));
}

}  // namespace
}  // namespace tavro::cli
