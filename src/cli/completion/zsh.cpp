// Zsh: per node, the sub-commands and option forms as "name:description" entries for
// `_describe`, the arguments the forms set and the positional's fixed values.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion/snippets.h"

namespace tavro::cli {

namespace {

// "name:description" entries for _describe; a colon in the name would need escaping,
// and names never hold one.
std::string described(std::string_view word, std::string_view help) {
    return quote_posix(help.empty() ? std::string(word)
                                    : std::string(word) + ":" + std::string(help));
}

}  // namespace

Snippets zsh_snippets(const std::vector<CompletionNode>& nodes) {
    std::string s;
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(s), "        {})\n", n.id);
        if (!n.commands.empty()) {
            s += "            commands=(\n";
            for (const auto& c : n.commands)
                s += "                " + described(c.word, c.help) + "\n";
            s += "            )\n";
        }
        s += "            options=(\n";
        for (const auto& o : n.options) s += "                " + described(o.word, o.help) + "\n";
        s += "            )\n";
        s += "            keys=(";
        for (const auto& o : n.options) s += " " + (o.key.empty() ? std::string("''") : o.key);
        s += " )\n";
        if (!n.values.empty()) {
            s += "            values=(";
            for (const auto& v : n.values) s += " " + quote_posix(v);
            s += " )\n";
        }
        s += "            ;;\n";
    }
    return {{"NODES", s}};
}

}  // namespace tavro::cli
