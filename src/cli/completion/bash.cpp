// Bash: per node, the sub-commands, the option forms with the arguments they set, and the
// positional's fixed values, as words for compgen.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion/snippets.h"

namespace tavro::cli {

namespace {

// Joins the items' words with spaces and drops their help. An empty first word adds no space, so
// {"", "a"} gives "a".
std::string words(const std::vector<CompletionItem>& items) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : " ") + i.word;
    return s;
}

// Works as words does, with any separator: {"a", "b"} with ", " gives "a, b".
std::string joined(const std::vector<std::string>& items, const char* sep) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : sep) + i;
    return s;
}

}  // namespace

// Writes one case arm per node id, in node order. The commands and values lines appear only when
// non-empty, while options and keys are written for every node.
Snippets bash_snippets(const std::vector<CompletionNode>& nodes) {
    std::string s;
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(s), "        {})\n", n.id);
        if (!n.commands.empty())
            fmt::format_to(std::back_inserter(s), "            commands={}\n",
                           quote_posix(words(n.commands)));
        std::string forms, keys;
        for (const auto& o : n.options) {
            forms += (forms.empty() ? "" : " ") + o.word;
            // Keeps keys index-aligned with options: a form with no key gets '' rather than being
            // skipped.
            keys += (keys.empty() ? "" : " ") + (o.key.empty() ? "''" : o.key);
        }
        fmt::format_to(std::back_inserter(s), "            options=({})\n", forms);
        fmt::format_to(std::back_inserter(s), "            keys=({})\n", keys);
        if (!n.values.empty())
            fmt::format_to(std::back_inserter(s), "            values={}\n",
                           quote_posix(joined(n.values, " ")));
        s += "            ;;\n";
    }
    return {{"NODES", s}};
}

}  // namespace tavro::cli
