// Bash: one function walks the typed words to the current command, then offers its
// sub-commands, options or fixed values; anything else falls back to file names.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

namespace {

std::string words(const std::vector<CompletionItem>& items) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : " ") + i.word;
    return s;
}

std::string joined(const std::vector<std::string>& items, const char* sep) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : sep) + i;
    return s;
}

}  // namespace

std::string bash_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(24 * 1024);
    s += "# bash completion for tavro\n";
    s += "_tavro() {\n";
    s += "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"\" node=tavro skip=0 i w\n";
    s += "    COMPREPLY=()\n";
    s += "    (( COMP_CWORD > 0 )) && prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
    s += "    # Bash splits \"--opt=value\" into three words: step over the \"=\" as well.\n";
    s += "    (( COMP_CWORD > 1 )) && [[ $prev == = ]] && prev=\"${COMP_WORDS[COMP_CWORD-2]}\"\n";
    s += "    for (( i = 1; i < COMP_CWORD; i++ )); do\n";
    s += "        w=\"${COMP_WORDS[i]}\"\n";
    s += "        if (( skip )); then\n";
    s += "            skip=0\n";
    s += "            [[ $w == = ]] && skip=1\n";
    s += "            continue\n";
    s += "        fi\n";
    s += "        [[ $w == -- ]] && break\n";
    s += "        if _tavro_takes_value \"$node\" \"$w\"; then skip=1; continue; fi\n";
    s += "        [[ $w == -* ]] && continue\n";
    append_node_transitions(s, nodes);
    s += "    done\n";
    s += "    if _tavro_takes_value \"$node\" \"$prev\"; then\n";
    s += "        COMPREPLY=($(compgen -f -- \"$cur\"))\n";
    s += "        return 0\n";
    s += "    fi\n";
    s += "    local commands=\"\" options=\"\" values=\"\"\n";
    s += "    case \"$node\" in\n";
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(s), "        {})\n", n.id);
        if (!n.commands.empty())
            fmt::format_to(std::back_inserter(s), "            commands={}\n",
                           quote_posix(words(n.commands)));
        fmt::format_to(std::back_inserter(s), "            options={}\n",
                       quote_posix(words(n.options)));
        if (!n.values.empty())
            fmt::format_to(std::back_inserter(s), "            values={}\n",
                           quote_posix(joined(n.values, " ")));
        s += "            ;;\n";
    }
    s += "    esac\n";
    s += "    if [[ $cur == -* ]]; then\n";
    s += "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n";
    s += "    elif [[ -n $commands$values ]]; then\n";
    s += "        COMPREPLY=($(compgen -W \"$commands $values\" -- \"$cur\"))\n";
    s += "    fi\n";
    s += "    return 0\n";
    s += "}\n\n";
    s += "# True when option $2 of command node $1 takes a value.\n";
    s += "_tavro_takes_value() {\n";
    s += "    case \"$1:$2\" in\n";
    for (const auto& n : nodes) {
        if (n.value_options.empty()) continue;
        std::vector<std::string> keys;
        for (const auto& o : n.value_options) keys.push_back(n.id + ":" + o);
        fmt::format_to(std::back_inserter(s), "        {}) return 0 ;;\n", joined(keys, "|"));
    }
    s += "    esac\n";
    s += "    return 1\n";
    s += "}\n\n";
    s += "complete -F _tavro -o bashdefault -o default tavro\n";
    return s;
}

}  // namespace tavro::cli
