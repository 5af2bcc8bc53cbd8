// Elvish: the maps its argument completer walks with (sub-command words, the nodes with
// sub-commands, positionals, option forms) and the candidates of each node.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion/snippets.h"

namespace tavro::cli {

// Fills eight named snippets, and each entry is an elvish map pair `&key=value` on its own line.
// Ids, words and help pass through quote_doubled.
Snippets elvish_snippets(const std::vector<CompletionNode>& nodes) {
    Snippets p;
    // Keys join the node id and the word, so the same word under different nodes stays distinct:
    // "tavro:logs" leads to "tavro__logs".
    std::string& next = p["NEXT"];
    for (const auto& n : nodes)
        for (const auto& [word, target] : n.next)
            fmt::format_to(std::back_inserter(next), "        &{}={}\n",
                           quote_doubled(n.id + ":" + word), quote_doubled(target));
    std::string& subs = p["SUBS"];
    for (const auto& n : nodes)
        if (n.has_subs)
            fmt::format_to(std::back_inserter(subs), "        &{}=$true\n", quote_doubled(n.id));
    std::string& slots = p["SLOTS"];
    for (const auto& n : nodes)
        if (!n.slots.empty())
            fmt::format_to(std::back_inserter(slots), "        &{}={}\n", quote_doubled(n.id),
                           n.slots);
    std::string& options = p["OPTIONS"];
    for (const auto& n : nodes) {
        for (const auto& o : n.options) {
            // Each form's list holds its effect as a digit, then its key (quoted even when empty),
            // then one quoted key per argument it blocks.
            fmt::format_to(std::back_inserter(options), "        &{}=[{} {}",
                           quote_doubled(n.id + ":" + o.word), static_cast<int>(o.effect),
                           quote_doubled(o.key));
            for (const auto& b : o.blocks) options += " " + quote_doubled(b);
            options += "]\n";
        }
    }
    std::string& numbers = p["NUMBERS"];
    // Keyed by the effect digit, not by node: every numeric option shares these bounds.
    for (const auto& r : number_rules())
        fmt::format_to(std::back_inserter(numbers), "        &{}=[{} {}]\n",
                       static_cast<int>(r.effect), quote_doubled(r.positive),
                       quote_doubled(r.negative));
    std::string& commands = p["COMMANDS"];
    for (const auto& n : nodes) {
        // COMMANDS and VALUES skip nodes with nothing to offer, while NODE_OPTIONS below writes
        // every node.
        if (n.commands.empty()) continue;
        fmt::format_to(std::back_inserter(commands), "        &{}=[\n", quote_doubled(n.id));
        for (const auto& c : n.commands)
            fmt::format_to(std::back_inserter(commands), "            [{} {}]\n",
                           quote_doubled(c.word), quote_doubled(c.help));
        commands += "        ]\n";
    }
    std::string& values = p["VALUES"];
    for (const auto& n : nodes) {
        if (n.values.empty()) continue;
        fmt::format_to(std::back_inserter(values), "        &{}=[", quote_doubled(n.id));
        for (const auto& v : n.values) values += " " + quote_doubled(v);
        values += " ]\n";
    }
    std::string& node_options = p["NODE_OPTIONS"];
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(node_options), "        &{}=[\n", quote_doubled(n.id));
        // Each form gives its word, key and help, so the same option appears here and, keyed by
        // node:word, in OPTIONS.
        for (const auto& o : n.options)
            fmt::format_to(std::back_inserter(node_options), "            [{} {} {}]\n",
                           quote_doubled(o.word), quote_doubled(o.key), quote_doubled(o.help));
        node_options += "        ]\n";
    }
    return p;
}

}  // namespace tavro::cli
