// PowerShell: the hash tables its native completer walks with (sub-command words, the
// nodes with sub-commands, positionals, fixed values, option forms) and the completion
// results of each node.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion/snippets.h"

namespace tavro::cli {

namespace {

// Builds one PowerShell CompletionResult constructor call. The word serves as both the inserted
// text and the list text, and every string is quoted with doubled single quotes.
std::string result(std::string_view word, std::string_view help, const char* type) {
    // A tool tip may not be empty: an item without a description shows its own word.
    std::string_view tip = help.empty() ? word : help;
    return fmt::format("[CompletionResult]::new({}, {}, [CompletionResultType]::{}, {})",
                       quote_doubled(word), quote_doubled(word), type, quote_doubled(tip));
}

// Each node becomes one switch arm keyed by its quoted id. The $offerCommands, $offerValues and
// $offerOptions flags of the surrounding script choose which groups are emitted. The closing break
// keeps PowerShell from testing the later arms after a match.
std::string node_results(const std::vector<CompletionNode>& nodes) {
    std::string s;
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(s), "        {} {{\n", quote_doubled(n.id));
        if (!n.commands.empty()) {
            s += "            if ($offerCommands) {\n";
            for (const auto& c : n.commands)
                s += "                " + result(c.word, c.help, "ParameterValue") + "\n";
            s += "            }\n";
        }
        if (!n.values.empty()) {
            s += "            if ($offerValues) {\n";
            for (const auto& v : n.values)
                s += "                " + result(v, "", "ParameterValue") + "\n";
            s += "            }\n";
        }
        s += "            if ($offerOptions) {\n";
        for (const auto& o : n.options) {
            std::string r = result(o.word, o.help, "ParameterName");
            // An option with no key is offered every time. A keyed one is offered only while
            // $given lacks that key, so an argument already set is not offered again.
            if (o.key.empty()) {
                s += "                " + r + "\n";
            } else {
                fmt::format_to(std::back_inserter(s),
                               "                if (-not $given.Contains({})) {{ {} }}\n",
                               quote_doubled(o.key), r);
            }
        }
        s += "            }\n";
        s += "            break\n";
        s += "        }\n";
    }
    return s;
}

}  // namespace

// Each table goes into its own snippet. Indexing p creates the entry even when no node contributes
// a line, so every marker of the template gets a snippet, possibly empty.
Snippets powershell_snippets(const std::vector<CompletionNode>& nodes) {
    Snippets p;
    std::string& next = p["NEXT"];
    for (const auto& n : nodes)
        for (const auto& [word, target] : n.next)
            fmt::format_to(std::back_inserter(next), "    $next[{}] = {}\n",
                           quote_doubled(n.id + ":" + word), quote_doubled(target));
    std::string& subs = p["SUBS"];
    for (const auto& n : nodes)
        if (n.has_subs)
            fmt::format_to(std::back_inserter(subs), "    $subs[{}] = $true\n",
                           quote_doubled(n.id));
    std::string& slots = p["SLOTS"];
    for (const auto& n : nodes)
        if (!n.slots.empty())
            fmt::format_to(std::back_inserter(slots), "    $slots[{}] = {}\n", quote_doubled(n.id),
                           quote_doubled(n.slots));
    std::string& values = p["VALUES"];
    for (const auto& n : nodes) {
        if (n.values.empty()) continue;
        fmt::format_to(std::back_inserter(values), "    $values[{}] = ", quote_doubled(n.id));
        for (std::size_t i = 0; i < n.values.size(); ++i)
            values += (i ? ", " : "") + quote_doubled(n.values[i]);
        values += "\n";
    }
    std::string& options = p["OPTIONS"];
    for (const auto& n : nodes) {
        for (const auto& o : n.options) {
            // An option entry is an array: the effect as an integer, the key (possibly ''), then
            // each key it rules out.
            fmt::format_to(std::back_inserter(options), "    $options[{}] = {}, {}",
                           quote_doubled(n.id + ":" + o.word), static_cast<int>(o.effect),
                           quote_doubled(o.key));
            for (const auto& b : o.blocks) options += ", " + quote_doubled(b);
            options += "\n";
        }
    }
    std::string& numbers = p["NUMBERS"];
    for (const auto& r : number_rules())
        fmt::format_to(std::back_inserter(numbers), "    $numbers[{}] = {}, {}\n",
                       static_cast<int>(r.effect), quote_doubled(r.positive),
                       quote_doubled(r.negative));
    // The per-node completion results come from node_results.
    p["NODES"] = node_results(nodes);
    return p;
}

}  // namespace tavro::cli
