// The parts of the bash and zsh scripts that read the same in both shells: the walk over
// the typed words and the tables it consults.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

// Emits the word loop shared by bash and zsh. It reads and sets the caller's typed, node, subs,
// slots, npos, mode, skip and given. after_loop is spliced in after the loop and before skip
// becomes value or number.
void append_posix_walk(std::string& s, std::string_view after_loop) {
    s += "    # Walk the typed words as the parser does. mode: normal; dashdash after a bare\n";
    s += "    # \"--\"; help after the help command; rest once a list that takes every remaining\n";
    s += "    # word has started; any once help or version ended the parse; dead once the\n";
    s += "    # parser refuses the line; value when the cursor is on an option's value, number\n";
    s += "    # when that value is a number.\n";
    s += "    for w in \"${typed[@]}\"; do\n";
    s += "        if (( skip )); then\n";
    s += "            # A value in a word of its own may not look like an option.\n";
    s += "            [[ $w == -?* ]] && mode=dead\n";
    s += "            skip=0\n";
    s += "            continue\n";
    s += "        fi\n";
    s += "        if [[ $mode == normal ]]; then\n";
    s += "            if [[ $w == -- ]]; then\n";
    s += "                mode=dashdash\n";
    s += "                continue\n";
    s += "            elif [[ $w == -?* ]]; then\n";
    // The helper works on $w and the walk's variables directly, setting mode, skip and given as it
    // goes.
    s += "                _tavro_option_word\n";
    s += "                continue\n";
    s += "            elif (( subs )); then\n";
    // _tavro_next fails when $w names no sub-command of $node, and only then is help or dead
    // chosen.
    s += "                _tavro_next || { [[ $w == help ]] && mode=help || mode=dead; }\n";
    s += "                continue\n";
    s += "            fi\n";
    s += "        elif [[ $mode == help ]]; then\n";
    s +=
        "            _tavro_next || { [[ $w == help ]] && (( subs )) && mode=any || mode=dead; }\n";
    s += "            continue\n";
    s += "        elif [[ $mode != dashdash ]]; then\n";
    s += "            break\n";
    s += "        fi\n";
    s += "        # A positional word fills the next slot; a fixed value must be one of the "
         "node's.\n";
    // The slot is read 0-based at npos. Past the end it expands to empty and refuses the word.
    s += "        case ${slots:$npos:1} in\n";
    s += "            f) (( npos += 1 )) ;;\n";
    s += "            v) _tavro_value || mode=dead; (( npos += 1 )) ;;\n";
    s += "            m) ;;\n";
    s += "            t) mode=rest ;;\n";
    s += "            *) mode=dead ;;\n";
    s += "        esac\n";
    s += "    done\n";
    // Runs while skip still holds the pending option's digit.
    s += after_loop;
    s += "    case $skip in\n";
    s += "        1) mode=value ;;\n";
    s += "        3) mode=number ;;\n";
    s += "    esac\n";
}

// Emits the helpers the posix walk calls. The node tables become case statements keyed by
// "node:word", with the generated arms between fixed shell text.
void append_posix_tables(std::string& s, const std::vector<CompletionNode>& nodes) {
    s += "# The option word $w at $node: records its argument, sets skip when the next word is\n";
    s += "# its value (to the digit of its form), and changes mode where the parser stops or\n";
    s += "# refuses.\n";
    s += "_tavro_option_word() {\n";
    s += "    local j\n";
    s += "    if [[ $w == --* ]]; then\n";
    // ${w%%=*} drops everything from the first "=", so "--since=3d" is looked up as "--since".
    s += "        if ! _tavro_option \"$node\" \"${w%%=*}\"; then\n";
    s += "            # An unknown option starts a trailing list that has not started yet.\n";
    s += "            [[ $slots == *t* ]] && mode=rest || mode=dead\n";
    s += "        elif [[ $t == 2 ]]; then\n";
    s += "            [[ $w == *=* ]] && mode=dead || mode=any\n";
    // _tavro_record fails on a key seen before, whether given or ruled out. A flag given "=value"
    // is refused as well.
    s += "        elif ! _tavro_record || [[ $t == 0 && $w == *=* ]]; then\n";
    s += "            mode=dead\n";
    s += "        elif [[ $t == [13] && $w != *=* ]]; then\n";
    s += "            skip=$t\n";
    s += "        fi\n";
    s += "        return 0\n";
    s += "    fi\n";
    s += "    # A cluster of short forms: flags, then at most one option whose value is the\n";
    s += "    # rest of the word or the next word.\n";
    // j starts at 1 to skip the dash, and each character is looked up as "-c".
    s += "    for (( j = 1; j < ${#w}; j++ )); do\n";
    s += "        if ! _tavro_option \"$node\" \"-${w:$j:1}\"; then\n";
    s += "            (( j == 1 )) && [[ $slots == *t* ]] && mode=rest || mode=dead\n";
    s += "            return 0\n";
    s += "        fi\n";
    s += "        if [[ $t == 2 ]]; then\n";
    // The character after the current one: "=" there attaches a value.
    s += "            [[ ${w:$((j + 1)):1} == = ]] && mode=dead || mode=any\n";
    s += "            return 0\n";
    s += "        fi\n";
    s += "        if ! _tavro_record || [[ $t == 0 && ${w:$((j + 1)):1} == = ]]; then\n";
    s += "            mode=dead\n";
    s += "            return 0\n";
    s += "        fi\n";
    s += "        if [[ $t == [13] ]]; then\n";
    // The next word is the value only when the option is the last character; otherwise the rest of
    // the word is.
    s += "            (( j + 1 == ${#w} )) && skip=$t\n";
    s += "            return 0\n";
    s += "        fi\n";
    s += "    done\n";
    s += "}\n\n";
    s += "# Records the argument $k as given, and the arguments $b it rules out; fails when $k\n";
    s += "# was given or ruled out before.\n";
    s += "_tavro_record() {\n";
    // Each entry in given is followed by a space, and the pattern looks for the key between
    // spaces.
    s += "    [[ -n $k && $given == *\" $k \"* ]] && return 1\n";
    // ${x:+...} appends a key or the blocks only when non-empty, each with a trailing space.
    s += "    given+=\"${k:+$k }${b:+$b }\"\n";
    s += "}\n\n";
    s += "# Succeeds when $w is one of the fixed values of node $node.\n";
    s += "_tavro_value() {\n";
    s += "    case \"$node:$w\" in\n";
    for (const auto& n : nodes) {
        if (n.values.empty()) continue;
        s += "        ";
        for (std::size_t i = 0; i < n.values.size(); ++i)
            s += (i ? "|" : "") + n.id + ":" + n.values[i];
        s += ") return 0 ;;\n";
    }
    s += "    esac\n";
    s += "    return 1\n";
    s += "}\n\n";
    s += "# Moves $node to its sub-command $w, if $w names one.\n";
    s += "_tavro_next() {\n";
    s += "    case \"$node:$w\" in\n";
    for (const auto& n : nodes) {
        for (const auto& [word, target] : n.next) {
            const CompletionNode& t = node_by_id(nodes, target);
            // Slots are written raw. A node with none sets slots to empty, so every positional
            // there is refused.
            fmt::format_to(std::back_inserter(s), "        {}:{}) node={} subs={} slots={} ;;\n",
                           n.id, word, target, t.has_subs ? 1 : 0, t.slots);
        }
    }
    s += "        *) return 1 ;;\n";
    s += "    esac\n";
    // Reached only on a match, so npos resets on each move to a new node.
    s += "    npos=0\n";
    s += "}\n\n";
    s += "# Sets t to what option form $2 does at node $1 (0 a flag, 1 it takes a value, 2 it\n";
    s += "# ends the parse, 3 it takes a number), k to the argument it sets (empty: nothing to\n";
    s += "# record) and b to the arguments it rules out; fails when node $1 does not accept the\n";
    s += "# form.\n";
    s += "_tavro_option() {\n";
    // b is cleared first because only arms whose option rules something out set it.
    s += "    b=\n";
    s += "    case \"$1:$2\" in\n";
    for (const auto& g : option_groups(nodes)) {
        s += "        ";
        for (std::size_t i = 0; i < g.forms.size(); ++i) {
            if (i) s += '|';
            s += g.forms[i].first->id;
            s += ':';
            s += g.forms[i].second->word;
        }
        fmt::format_to(std::back_inserter(s), ") t={} k={}", static_cast<int>(g.first->effect),
                       g.first->key);
        if (!g.first->blocks.empty()) {
            std::string blocks;
            for (const auto& b : g.first->blocks) blocks += (blocks.empty() ? "" : " ") + b;
            // All blocks are quoted together as one word so the assignment keeps the spaces.
            s += " b=" + quote_posix(blocks);
        }
        s += " ;;\n";
    }
    s += "        *) return 1 ;;\n";
    s += "    esac\n";
    s += "}\n";
}

}  // namespace tavro::cli
