// Bash: one function walks the typed words to the current command as the parser would,
// then offers its sub-commands, the options not given yet or the positional's fixed
// values; where any word is accepted it leaves the shell's default (file names), and
// where nothing is, it turns that default off.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

namespace {

// Joins the items' words with single spaces, as the word list for compgen -W.
std::string words(const std::vector<CompletionItem>& items) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : " ") + i.word;
    return s;
}

// Joins with sep between items only, with no leading or trailing separator.
std::string joined(const std::vector<std::string>& items, const char* sep) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : sep) + i;
    return s;
}

// The line as the shell splits it into words.
void append_words(std::string& s) {
    // In the generated function, q holds the open quote character. Inside single quotes every
    // character is literal until the closing quote. Inside double quotes, a backslash escapes only
    // ", \, $ or `. Outside quotes, a blank ends a word only if one was started, so runs of blanks
    // add no empty words, while '' still makes one.
    s += "# Splits the text $1 into words as the shell does (at blanks outside quotes, with the\n";
    s +=
        "# quotes and backslashes removed): \"words\" gets the whole words, \"cur\" the word the\n";
    s += "# text ends in (empty after a blank).\n";
    s += "_tavro_words() {\n";
    s += "    local line=$1 c q= started=0 i\n";
    s += "    words=() cur=\n";
    s += "    for (( i = 0; i < ${#line}; i++ )); do\n";
    s += "        c=${line:i:1}\n";
    s += "        if [[ $q == \\' ]]; then\n";
    s += "            [[ $c == \\' ]] && q= || cur+=$c\n";
    s += "        elif [[ $q == \\\" ]]; then\n";
    s += "            if [[ $c == \\\" ]]; then\n";
    s += "                q=\n";
    s += "            elif [[ $c == \\\\ && ${line:i+1:1} == [\\\"\\\\\\$\\`] ]]; then\n";
    s += "                (( i += 1 ))\n";
    s += "                cur+=${line:i:1}\n";
    s += "            else\n";
    s += "                cur+=$c\n";
    s += "            fi\n";
    s += "        elif [[ $c == [$' \\t\\n'] ]]; then\n";
    s += "            (( started )) && words+=(\"$cur\")\n";
    s += "            cur= started=0\n";
    s += "        else\n";
    s += "            started=1\n";
    s += "            if [[ $c == [\\'\\\"] ]]; then\n";
    s += "                q=$c\n";
    s += "            elif [[ $c == \\\\ ]]; then\n";
    s += "                (( i += 1 ))\n";
    s += "                cur+=${line:i:1}\n";
    s += "            else\n";
    s += "                cur+=$c\n";
    s += "            fi\n";
    s += "        fi\n";
    s += "    done\n";
    s += "}\n\n";
}

}  // namespace

// Emits the _tavro function. The shared walk sets node, mode, npos, given and slots from the typed
// words. A case on node then loads that node's commands, options, keys and values, and a case on
// mode decides what to offer.
std::string bash_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(48 * 1024);
    s += "# bash completion for tavro\n";
    s += "_tavro() {\n";
    // given starts as a single blank, so the walk can record each key with blanks around it and
    // the test " key " matches whole keys only.
    s += "    local node=tavro subs=1 slots= npos=0 mode=normal given=' ' skip=0 w k t b cur\n";
    s += "    local -a words=()\n";
    s += "    COMPREPLY=()\n";
    s += "    # bash also splits the words it passes at \":\" and \"=\" (\"nginx:1.27\" arrives "
         "as\n";
    s += "    # three): read the line up to the cursor again, split as the shell splits it.\n";
    // Only the text before the cursor is split; words then holds the finished words and cur the
    // word being completed.
    s += "    _tavro_words \"${COMP_LINE:0:COMP_POINT}\"\n";
    // The first word, the command name, is dropped before the walk.
    s += "    local -a typed=(\"${words[@]:1}\")\n";
    // The extra code runs inside the walk for a cur of the form --name=value. It classifies the
    // text before the first "=" as an option word; unless that option awaits a value, the mode
    // goes back to normal.
    append_posix_walk(
        s,
        "    # At \"--name=value\" bash completes the text after the \"=\": the option's value.\n"
        "    if (( ! skip )) && [[ $mode == normal && $cur == -?*=* ]]; then\n"
        "        w=${cur%%=*}\n"
        "        _tavro_option_word\n"
        "        (( skip )) || mode=normal\n"
        "    fi\n");
    s += "    local commands= values= offered= j\n";
    s += "    local -a options=() keys=()\n";
    s += "    case \"$node\" in\n";
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(s), "        {})\n", n.id);
        if (!n.commands.empty())
            fmt::format_to(std::back_inserter(s), "            commands={}\n",
                           quote_posix(words(n.commands)));
        std::string forms, keys;
        for (const auto& o : n.options) {
            forms += (forms.empty() ? "" : " ") + o.word;
            // keys runs parallel to options by index. An option without a key is written as '',
            // which keeps the two arrays aligned, for example options=(--a --b) keys=('' a).
            keys += (keys.empty() ? "" : " ") + (o.key.empty() ? "''" : o.key);
        }
        fmt::format_to(std::back_inserter(s), "            options=({})\n", forms);
        fmt::format_to(std::back_inserter(s), "            keys=({})\n", keys);
        if (!n.values.empty())
            fmt::format_to(std::back_inserter(s), "            values={}\n",
                           quote_posix(joined(n.values, " ")));
        s += "            ;;\n";
    }
    s += "    esac\n";
    s += "    case $mode in\n";
    s += "        value|rest|any)\n";
    s += "            # Any word is accepted: the shell's default completion (file names).\n";
    s += "            return 0\n";
    s += "            ;;\n";
    s += "        help)\n";
    s += "            COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n";
    s += "            ;;\n";
    s += "        normal|dashdash)\n";
    s += "            if [[ $mode == normal && $cur == -* ]]; then\n";
    s += "                for (( j = 0; j < ${#options[@]}; j++ )); do\n";
    // An option whose key is already among the given ones is skipped; all others are added to the
    // offered list.
    s += "                    [[ -n ${keys[j]} && $given == *\" ${keys[j]} \"* ]] ||\n";
    s += "                        offered+=\" ${options[j]}\"\n";
    s += "                done\n";
    s += "                COMPREPLY=($(compgen -W \"$offered\" -- \"$cur\"))\n";
    s += "                # Another word with a dash would start the trailing list.\n";
    // When the node has a trailing list, returning here skips the compopt below, so default file
    // completion also stays available.
    s += "                [[ $slots == *t* ]] && return 0\n";
    s += "            elif [[ $mode == normal ]] && (( subs )); then\n";
    s += "                COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n";
    // npos indexes one character of slots. With slots "vf" and npos 1, the character is f, which
    // returns to the default file completion.
    s += "            elif [[ ${slots:$npos:1} == v ]]; then\n";
    s += "                COMPREPLY=($(compgen -W \"$values\" -- \"$cur\"))\n";
    s += "            elif [[ ${slots:$npos:1} == [fmt] ]]; then\n";
    s += "                return 0\n";
    s += "            fi\n";
    s += "            ;;\n";
    s += "    esac\n";
    s += "    # The parser accepts nothing else here, so no file names either.\n";
    // For every other case this turns off the default and bashdefault fallbacks that the complete
    // line enables.
    s += "    compopt +o default +o bashdefault 2>/dev/null\n";
    s += "    return 0\n";
    s += "}\n\n";
    append_words(s);
    append_posix_tables(s, nodes);
    // These options enable default file completion whenever the function returns before its
    // compopt call.
    s += "\ncomplete -F _tavro -o bashdefault -o default tavro\n";
    return s;
}

}  // namespace tavro::cli
