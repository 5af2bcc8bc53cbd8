// Zsh: the same walk as bash, then `_describe` lists sub-commands and the options not
// given yet with their descriptions; option values and free words complete as file
// names, and where the parser accepts nothing, nothing is offered.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

namespace {

// "name:description" entries for _describe; a colon in the name would need escaping,
// and names never hold one.
std::string described(std::string_view word, std::string_view help) {
    // Without help text the entry is the bare name. Example: word "list" with help "List your
    // projects" gives the single-quoted 'list:List your projects'.
    return quote_posix(help.empty() ? std::string(word)
                                    : std::string(word) + ":" + std::string(help));
}

}  // namespace

std::string zsh_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(96 * 1024);
    s += "#compdef tavro\n\n";
    s += "_tavro() {\n";
    // The walk appended next reads and updates these locals. given starts as one space, so a
    // recorded key can be matched as a whole word, between spaces.
    s += "    local node=tavro subs=1 slots= npos=0 mode=normal given=' ' skip=0 i w k t b\n";
    // Words 2 up to CURRENT-1: the typed words after the program name, without the word under the
    // cursor.
    s += "    local -a commands options keys values offered typed=(\"${(@)words[2,CURRENT-1]}\")\n";
    // Zsh needs no extra step between the loop and the setting of the mode.
    append_posix_walk(s, "");
    s += "    case $node in\n";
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
        // An option with no key writes '' so that keys[i] stays paired with options[i]. An empty
        // key is never filtered out below.
        for (const auto& o : n.options) s += " " + (o.key.empty() ? std::string("''") : o.key);
        s += " )\n";
        if (!n.values.empty()) {
            s += "            values=(";
            for (const auto& v : n.values) s += " " + quote_posix(v);
            s += " )\n";
        }
        s += "            ;;\n";
    }
    s += "    esac\n";
    s += "    if [[ $mode == (value|rest|any) ]]; then\n";
    s += "        _files\n";
    s += "    elif [[ $mode == help ]]; then\n";
    s += "        (( ${#commands} )) && _describe -t commands 'command' commands\n";
    s += "    elif [[ $mode == normal && ${words[CURRENT]} == -* ]]; then\n";
    s += "        for (( i = 1; i <= ${#options}; i++ )); do\n";
    // An option is hidden only when it has a key that is already listed in given, so keyless
    // options are always offered again.
    s += "            [[ -n ${keys[i]} && $given == *\" ${keys[i]} \"* ]] || "
         "offered+=(\"${options[i]}\")\n";
    s += "        done\n";
    s += "        options=(\"${offered[@]}\")\n";
    s += "        _describe -t options 'option' options\n";
    s += "        # Another word with a dash would start the trailing list.\n";
    s += "        [[ $slots == *t* ]] && _files\n";
    s += "    elif [[ $mode == normal ]] && (( subs )); then\n";
    s += "        _describe -t commands 'command' commands\n";
    // A positional slot: v offers the node's fixed values, and f, m or t complete as file names.
    s += "    elif [[ ${slots:$npos:1} == v ]]; then\n";
    s += "        compadd -a values\n";
    s += "    elif [[ ${slots:$npos:1} == [fmt] ]]; then\n";
    s += "        _files\n";
    s += "    fi\n";
    s += "}\n\n";
    append_posix_tables(s, nodes);
    // When compinit loads it as the _tavro function, funcstack[1] is _tavro and it completes at
    // once; when it is sourced, it registers itself with compdef.
    s += "\nif [ \"$funcstack[1]\" = \"_tavro\" ]; then\n";
    s += "    _tavro \"$@\"\n";
    s += "else\n";
    s += "    compdef _tavro tavro\n";
    s += "fi\n";
    return s;
}

}  // namespace tavro::cli
