// Elvish: an argument completer that walks the typed words to the command node and
// puts that node's candidates; the editor filters them by the typed prefix.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

std::string elvish_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(96 * 1024);
    s += "# elvish completion for tavro\n";
    s += "use str\n\n";
    s += "set edit:completion:arg-completer[tavro] = {|@words|\n";
    s += "    fn cand {|text desc|\n";
    s += "        if (eq $desc '') {\n";
    s += "            edit:complex-candidate $text\n";
    s += "        } else {\n";
    s += "            edit:complex-candidate $text &display=$text' ('$desc')'\n";
    s += "        }\n";
    s += "    }\n";
    s += "    var next = [\n";
    for (const auto& n : nodes)
        for (const auto& [word, target] : n.next)
            fmt::format_to(std::back_inserter(s), "        &{}={}\n",
                           quote_doubled(n.id + ":" + word), quote_doubled(target));
    s += "    ]\n";
    s += "    var takes-value = [\n";
    for (const auto& n : nodes)
        for (const auto& o : n.value_options)
            fmt::format_to(std::back_inserter(s), "        &{}=$true\n",
                           quote_doubled(n.id + ":" + o));
    s += "    ]\n";
    s += "    var node = tavro\n";
    s += "    var skip = $false\n";
    s += "    var prev = ''\n";
    s += "    for w $words[1..-1] {\n";
    s += "        set prev = $w\n";
    s += "        if $skip {\n";
    s += "            set skip = $false\n";
    s += "            continue\n";
    s += "        }\n";
    s += "        if (eq $w --) {\n";
    s += "            break\n";
    s += "        }\n";
    s += "        if (has-key $takes-value $node':'$w) {\n";
    s += "            set skip = $true\n";
    s += "            continue\n";
    s += "        }\n";
    s += "        if (str:has-prefix $w -) {\n";
    s += "            continue\n";
    s += "        }\n";
    s += "        if (has-key $next $node':'$w) {\n";
    s += "            set node = $next[$node':'$w]\n";
    s += "        }\n";
    s += "    }\n";
    s += "    if (has-key $takes-value $node':'$prev) {\n";
    s += "        edit:complete-filename $words[-1]\n";
    s += "        return\n";
    s += "    }\n";
    s += "    var candidates = [\n";
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(s), "        &{}={{\n", quote_doubled(n.id));
        for (const auto& c : n.commands)
            fmt::format_to(std::back_inserter(s), "            cand {} {}\n", quote_doubled(c.word),
                           quote_doubled(c.help));
        for (const auto& v : n.values)
            fmt::format_to(std::back_inserter(s), "            cand {} ''\n", quote_doubled(v));
        for (const auto& o : n.options)
            fmt::format_to(std::back_inserter(s), "            cand {} {}\n", quote_doubled(o.word),
                           quote_doubled(o.help));
        s += "        }\n";
    }
    s += "    ]\n";
    s += "    $candidates[$node]\n";
    s += "}\n";
    return s;
}

}  // namespace tavro::cli
