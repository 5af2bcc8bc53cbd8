// Fish: a helper finds the command node of the typed words; every candidate is a
// `complete` rule conditioned on that node.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

std::string fish_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(96 * 1024);
    s += "# fish completion for tavro\n";
    s += "function __tavro_node --description 'The tavro command that the typed words lead to'\n";
    s += "    set -l node tavro\n";
    s += "    set -l skip 0\n";
    s += "    for w in (commandline -opc)[2..-1]\n";
    s += "        if test $skip -eq 1\n";
    s += "            set skip 0\n";
    s += "            continue\n";
    s += "        end\n";
    s += "        if test \"$w\" = --\n";
    s += "            break\n";
    s += "        end\n";
    s += "        switch \"$node:$w\"\n";
    for (const auto& n : nodes) {
        if (n.value_options.empty()) continue;
        std::string keys;
        for (const auto& o : n.value_options) keys += " " + quote_fish(n.id + ":" + o);
        fmt::format_to(std::back_inserter(s), "            case{}\n                set skip 1\n",
                       keys);
    }
    for (const auto& n : nodes)
        for (const auto& [word, target] : n.next)
            fmt::format_to(std::back_inserter(s),
                           "            case {}\n                set node {}\n",
                           quote_fish(n.id + ":" + word), target);
    s += "        end\n";
    s += "    end\n";
    s += "    echo $node\n";
    s += "end\n\n";
    s += "function __tavro_at\n";
    s += "    test (__tavro_node) = $argv[1]\n";
    s += "end\n\n";
    for (const auto& n : nodes) {
        std::string cond = fmt::format("-n '__tavro_at {}'", n.id);
        if (!n.commands.empty() || !n.values.empty())
            fmt::format_to(std::back_inserter(s), "complete -c tavro {} -f\n", cond);
        for (const auto& c : n.commands) {
            fmt::format_to(std::back_inserter(s), "complete -c tavro {} -a {}", cond,
                           quote_fish(c.word));
            if (!c.help.empty()) s += " -d " + quote_fish(c.help);
            s += "\n";
        }
        for (const auto& v : n.values)
            fmt::format_to(std::back_inserter(s), "complete -c tavro {} -a {}\n", cond,
                           quote_fish(v));
        for (const auto& o : n.options) {
            bool is_long = o.word.size() > 2;
            fmt::format_to(std::back_inserter(s), "complete -c tavro {} {} {}", cond,
                           is_long ? "-l" : "-s", o.word.substr(is_long ? 2 : 1));
            for (const auto& v : n.value_options)
                if (v == o.word) s += " -r";
            if (!o.help.empty()) s += " -d " + quote_fish(o.help);
            s += "\n";
        }
    }
    return s;
}

}  // namespace tavro::cli
