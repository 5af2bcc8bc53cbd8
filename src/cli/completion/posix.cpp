// The tables that the bash and zsh walk consults: the fixed values of each node, the
// words that lead to a sub-command, what each option form does and the bounds of the
// numbers.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion/snippets.h"

namespace tavro::cli {

// Builds the four case-arm snippets of the bash and zsh tables. Each arm's pattern joins "id:word"
// alternatives with "|", so one case statement tests a node and a word together.
Snippets posix_table_snippets(const std::vector<CompletionNode>& nodes) {
    std::string values;
    for (const auto& n : nodes) {
        if (n.values.empty()) continue;
        values += "        ";
        for (std::size_t i = 0; i < n.values.size(); ++i)
            values += (i ? "|" : "") + n.id + ":" + n.values[i];
        values += ") return 0 ;;\n";
    }
    std::string next;
    for (const auto& n : nodes) {
        for (const auto& [word, target] : n.next) {
            // The target node is looked up so that the arm can also set whether the target has
            // sub-commands and its slots string.
            const CompletionNode& t = node_by_id(nodes, target);
            fmt::format_to(std::back_inserter(next), "        {}:{}) node={} subs={} slots={} ;;\n",
                           n.id, word, target, t.has_subs ? 1 : 0, t.slots);
        }
    }
    std::string options;
    for (const auto& g : option_groups(nodes)) {
        options += "        ";
        for (std::size_t i = 0; i < g.forms.size(); ++i) {
            if (i) options += '|';
            options += g.forms[i].first->id;
            options += ':';
            options += g.forms[i].second->word;
        }
        // The effect is written as its integer, and the key as it stands.
        fmt::format_to(std::back_inserter(options), ") t={} k={}",
                       static_cast<int>(g.first->effect), g.first->key);
        if (!g.first->blocks.empty()) {
            std::string blocks;
            // The blocked keys are joined by spaces and quoted as one shell word, so the arm
            // assigns them all to b.
            for (const auto& b : g.first->blocks) blocks += (blocks.empty() ? "" : " ") + b;
            options += " b=" + quote_posix(blocks);
        }
        options += " ;;\n";
    }
    std::string numbers;
    // There is one arm per effect, carrying that effect's positive and negative bounds.
    for (const auto& r : number_rules())
        fmt::format_to(std::back_inserter(numbers), "        {}) max={} neg={} ;;\n",
                       static_cast<int>(r.effect), r.positive, r.negative);
    return {{"VALUE_CASES", values},
            {"NEXT_CASES", next},
            {"OPTION_CASES", options},
            {"NUMBER_CASES", numbers}};
}

}  // namespace tavro::cli
