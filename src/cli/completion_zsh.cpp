// Zsh: the same walk as bash, then `_describe` lists sub-commands and options with their
// descriptions; option values complete as file names.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

namespace {

// "name:description" entries for _describe; a colon in the name would need escaping,
// and names never hold one.
std::string described(const std::vector<CompletionItem>& items, const char* indent) {
    std::string s;
    for (const auto& i : items) {
        fmt::format_to(std::back_inserter(s), "{}{}\n", indent,
                       quote_posix(i.help.empty() ? i.word : i.word + ":" + std::string(i.help)));
    }
    return s;
}

}  // namespace

std::string zsh_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(64 * 1024);
    s += "#compdef tavro\n\n";
    s += "_tavro() {\n";
    s += "    local node=tavro skip=0 i w prev=${words[CURRENT-1]}\n";
    s += "    local -a commands options values\n";
    s += "    for (( i = 2; i < CURRENT; i++ )); do\n";
    s += "        w=${words[i]}\n";
    s += "        if (( skip )); then skip=0; continue; fi\n";
    s += "        [[ $w == -- ]] && break\n";
    s += "        if _tavro_takes_value $node $w; then skip=1; continue; fi\n";
    s += "        [[ $w == -* ]] && continue\n";
    append_node_transitions(s, nodes);
    s += "    done\n";
    s += "    if _tavro_takes_value $node $prev; then\n";
    s += "        _files\n";
    s += "        return\n";
    s += "    fi\n";
    s += "    case $node in\n";
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(s), "        {})\n", n.id);
        if (!n.commands.empty())
            s += "            commands=(\n" + described(n.commands, "                ") +
                 "            )\n";
        s += "            options=(\n" + described(n.options, "                ") +
             "            )\n";
        if (!n.values.empty()) {
            s += "            values=(";
            for (const auto& v : n.values) s += " " + quote_posix(v);
            s += " )\n";
        }
        s += "            ;;\n";
    }
    s += "    esac\n";
    s += "    if [[ ${words[CURRENT]} == -* ]]; then\n";
    s += "        _describe -t options 'option' options\n";
    s += "    elif (( ${#commands} )); then\n";
    s += "        _describe -t commands 'command' commands\n";
    s += "    elif (( ${#values} )); then\n";
    s += "        compadd -a values\n";
    s += "    else\n";
    s += "        _files\n";
    s += "    fi\n";
    s += "}\n\n";
    s += "# True when option $2 of command node $1 takes a value.\n";
    s += "_tavro_takes_value() {\n";
    s += "    case \"$1:$2\" in\n";
    for (const auto& n : nodes) {
        if (n.value_options.empty()) continue;
        std::string keys;
        for (const auto& o : n.value_options) keys += (keys.empty() ? "" : "|") + n.id + ":" + o;
        fmt::format_to(std::back_inserter(s), "        {}) return 0 ;;\n", keys);
    }
    s += "    esac\n";
    s += "    return 1\n";
    s += "}\n\n";
    s += "if [ \"$funcstack[1]\" = \"_tavro\" ]; then\n";
    s += "    _tavro \"$@\"\n";
    s += "else\n";
    s += "    compdef _tavro tavro\n";
    s += "fi\n";
    return s;
}

}  // namespace tavro::cli
