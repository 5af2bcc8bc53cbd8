// Fish: a helper walks the typed words as the parser does and remembers where they lead
// (the node, what a plain word may be there, whether options apply and the arguments
// already given); every candidate is a `complete` rule conditioned on that state.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

namespace {

// Emits the fish helpers. __tavro_state walks the typed words and prints four or more lines: node,
// what a plain word may be, 1 or 0 for options, then the arguments given. The four small
// predicates below only read those lines, and every `complete` rule's condition goes through one
// of them.
void append_state(std::string& s) {
    s += "function __tavro_state --description 'Where the typed words leave tavro: the node, "
         "what a plain word may be (commands, values, files, none), whether options apply, then "
         "the arguments given'\n";
    // `-opc` yields the tokens before the cursor without the one being typed, so the word under
    // completion never enters the walk.
    s += "    set -l typed (commandline -opc)\n";
    s += "    set -l cache (string join \\n -- $typed)\n";
    // Every condition of every rule calls __tavro_state, so the output is kept in globals keyed by
    // the joined tokens. A repeated call with the same line prints the stored lines and skips the
    // walk. The first call finds __tavro_last unset and falls through.
    s += "    if set -q __tavro_last; and test \"$cache\" = \"$__tavro_cache\"\n";
    s += "        printf '%s\\n' $__tavro_last\n";
    s += "        return\n";
    s += "    end\n";
    s += "    # mode: normal; dashdash after a bare \"--\"; help after the help command; rest once "
         "a\n";
    s += "    # list that takes every remaining word has started; any once help or version ended\n";
    s += "    # the parse; dead once the parser refuses the line; value on an option's value,\n";
    s += "    # number when that value is a number.\n";
    s += "    set -l node tavro\n";
    // The root takes sub-commands. slots holds one letter per positional of the current node, and
    // "-" stands for none, since no slot letter matches it. npos indexes the next unfilled slot.
    s += "    set -l subs 1\n";
    s += "    set -l slots -\n";
    s += "    set -l npos 0\n";
    s += "    set -l mode normal\n";
    s += "    set -l given\n";
    // skip keeps the effect digit (1 or 3) of an option whose value is the next word, and 0
    // otherwise.
    s += "    set -l skip 0\n";
    // Index 1 is the program name itself.
    s += "    for w in $typed[2..-1]\n";
    // This word is consumed as the pending option's value. Example: `--since 3d` sets skip to 1 on
    // "--since", so "3d" is swallowed here.
    s += "        if test $skip != 0\n";
    s += "            # A value in a word of its own may not look like an option.\n";
    s += "            string match -q -- '-?*' $w; and set mode dead\n";
    s += "            set skip 0\n";
    s += "            continue\n";
    s += "        end\n";
    s += "        if test $mode = normal\n";
    // After a bare "--", every later word falls through to the positional handling below.
    s += "            if test \"$w\" = --\n";
    s += "                set mode dashdash\n";
    s += "                continue\n";
    s += "            else if string match -q -- '--?*' $w\n";
    // Only the part before the first "=" names the option, so "--since=3d" looks up "--since". The
    // reply is the effect digit, the key or "-", then the keys it rules out.
    s += "                set -l o (__tavro_option $node (string split -m1 -- = $w)[1])\n";
    s += "                if test -z \"$o\"\n";
    s += "                    # An unknown option starts a trailing list that has not started "
         "yet.\n";
    s += "                    string match -q -- '*t*' $slots; and set mode rest; or set mode "
         "dead\n";
    s += "                else if test $o[1] = 2\n";
    // Effect 2 stops the parse, so nothing after it matters. A value attached with "=" is refused.
    s += "                    string match -q -- '*=*' $w; and set mode dead; or set mode any\n";
    // Seeing the key again means the argument was already given or ruled out by an earlier option.
    // Either one, or a flag given "=value", makes the parser refuse the line.
    s += "                else if contains -- $o[2] $given; or begin\n";
    s += "                        test $o[1] = 0; and string match -q -- '*=*' $w\n";
    s += "                    end\n";
    s += "                    set mode dead\n";
    s += "                else\n";
    // "-" marks an option with nothing to record, so it is kept out of given.
    s += "                    test $o[2] != -; and set -a given $o[2]\n";
    s += "                    set -a given $o[3..-1]\n";
    // A value option without "=" takes the next word, and skip keeps its digit so the end of the
    // walk can tell a value from a number.
    s += "                    contains -- $o[1] 1 3; and not string match -q -- '*=*' $w; and set "
         "skip $o[1]\n";
    s += "                end\n";
    s += "                continue\n";
    s += "            else if string match -q -- '-?*' $w\n";
    s += "                # A cluster of short forms: flags, then at most one option whose value "
         "is\n";
    s += "                # the rest of the word or the next word.\n";
    // Splitting on the empty string yields single characters, and $chars[1] is the leading dash.
    s += "                set -l chars (string split '' -- $w)\n";
    s += "                for j in (seq 2 (count $chars))\n";
    s += "                    set -l o (__tavro_option $node -$chars[$j])\n";
    s += "                    if test -z \"$o\"\n";
    // Only an unknown first character may start a trailing list. Example: with slots containing t,
    // "-zq" with no -z becomes rest, while "-qz" with a known -q is dead.
    s += "                        test $j = 2; and string match -q -- '*t*' $slots; and set mode "
         "rest; or set mode dead\n";
    s += "                        break\n";
    s += "                    end\n";
    // after is empty when the character is the last of the word.
    s += "                    set -l after (string sub -s (math $j + 1) -l 1 -- $w)\n";
    s += "                    if test $o[1] = 2\n";
    s += "                        test \"$after\" = =; and set mode dead; or set mode any\n";
    s += "                        break\n";
    s += "                    end\n";
    s += "                    if contains -- $o[2] $given; or test \"$o[1]$after\" = 0=\n";
    s += "                        set mode dead\n";
    s += "                        break\n";
    s += "                    end\n";
    s += "                    test $o[2] != -; and set -a given $o[2]\n";
    s += "                    set -a given $o[3..-1]\n";
    s += "                    if contains -- $o[1] 1 3\n";
    // A value option ends the cluster. Its value is the next word only when nothing follows it;
    // "-n5" carries its value "5" inline and sets no skip.
    s += "                        test -z \"$after\"; and set skip $o[1]\n";
    s += "                        break\n";
    s += "                    end\n";
    s += "                end\n";
    s += "                continue\n";
    s += "            else if test $subs = 1\n";
    // __tavro_next prints the target node, its sub-command flag and its slots. npos resets because
    // the new node's positionals start fresh.
    s += "                set -l n (__tavro_next $node $w)\n";
    s += "                if test -n \"$n\"\n";
    s += "                    set node $n[1]\n";
    s += "                    set subs $n[2]\n";
    s += "                    set slots $n[3]\n";
    s += "                    set npos 0\n";
    // "help" is no transition of its own. It switches to help mode, where the following words name
    // the command to describe.
    s += "                else if test \"$w\" = help\n";
    s += "                    set mode help\n";
    s += "                else\n";
    s += "                    set mode dead\n";
    s += "                end\n";
    s += "                continue\n";
    s += "            end\n";
    s += "        else if test $mode = help\n";
    s += "            set -l n (__tavro_next $node $w)\n";
    s += "            if test -n \"$n\"\n";
    s += "                set node $n[1]\n";
    s += "                set subs $n[2]\n";
    s += "                set slots $n[3]\n";
    // A second "help" at a node with sub-commands ends the parse, the same as a help option.
    s += "            else if test \"$w\" = help -a $subs = 1\n";
    s += "                set mode any\n";
    s += "            else\n";
    s += "                set mode dead\n";
    s += "            end\n";
    s += "            continue\n";
    // rest, any and dead never change back, so the walk stops. normal with subs 0 and dashdash
    // fall through to fill a slot.
    s += "        else if test $mode != dashdash\n";
    s += "            break\n";
    s += "        end\n";
    s += "        # A positional word fills the next slot; a fixed value must be one of the "
         "node's.\n";
    // string sub is 1-based, hence npos + 1. Past the end it yields an empty string, and the "-"
    // placeholder yields "-"; both land in '*' and refuse the word. Example: with slots "fv", the
    // first word fills f and the second must be a fixed value.
    s += "        set -l slot (string sub -s (math $npos + 1) -l 1 -- $slots)\n";
    s += "        switch \"$slot\"\n";
    s += "            case f\n";
    s += "                set npos (math $npos + 1)\n";
    s += "            case v\n";
    s += "                __tavro_value $node $w; or set mode dead\n";
    s += "                set npos (math $npos + 1)\n";
    // m takes any number of words, so npos stays on it.
    s += "            case m\n";
    s += "            case t\n";
    s += "                set mode rest\n";
    s += "            case '*'\n";
    s += "                set mode dead\n";
    s += "        end\n";
    s += "    end\n";
    // A skip still pending means the cursor word is the option's value: 1 takes any value, 3 a
    // number.
    s += "    test $skip = 1; and set mode value\n";
    s += "    test $skip = 3; and set mode number\n";
    s += "    set -l slot (string sub -s (math $npos + 1) -l 1 -- $slots)\n";
    s += "    set -l offer none\n";
    s += "    switch $mode\n";
    // number matches no case, so it keeps offer none. dead keeps it too.
    s += "        case value rest any\n";
    s += "            set offer files\n";
    s += "        case help\n";
    s += "            test $subs = 1; and set offer commands\n";
    s += "        case normal dashdash\n";
    // A positional past the last slot, or the "-" placeholder, leaves offer none.
    s += "            if test $mode = normal -a $subs = 1\n";
    s += "                set offer commands\n";
    s += "            else if test \"$slot\" = v\n";
    s += "                set offer values\n";
    s += "            else if contains -- \"$slot\" f m t\n";
    s += "                set offer files\n";
    s += "            end\n";
    s += "    end\n";
    s += "    set -l options 0\n";
    // Options are offered only in normal mode: never after "--", in help mode or on an option's
    // value.
    s += "    test $mode = normal; and set options 1\n";
    s += "    set -g __tavro_cache $cache\n";
    // The order printed here is the one the predicates index: $s[1] node, $s[2] offer, $s[3]
    // options, $s[4..-1] given.
    s += "    set -g __tavro_last $node $offer $options $given\n";
    s += "    printf '%s\\n' $__tavro_last\n";
    s += "end\n\n";
    s += "function __tavro_offers --description 'True when the typed words leave tavro at node "
         "$argv[1] where a plain word may be $argv[2]'\n";
    s += "    set -l s (__tavro_state)\n";
    s += "    test \"$s[1]\" = $argv[1] -a \"$s[2]\" = $argv[2]\n";
    s += "end\n\n";
    // The dash test keeps options out of the list until the user types a dash.
    s += "function __tavro_takes --description 'True when the typed words leave tavro at node "
         "$argv[1] where options apply, and the word at the cursor starts with a dash'\n";
    s += "    set -l s (__tavro_state)\n";
    s += "    test \"$s[1]\" = $argv[1] -a \"$s[3]\" = 1\n";
    s += "    and string match -q -- '-*' (commandline -ct)\n";
    s += "end\n\n";
    s += "function __tavro_unused --description 'True when argument $argv[1] was not given yet'\n";
    s += "    set -l s (__tavro_state)\n";
    s += "    not contains -- $argv[1] $s[4..-1]\n";
    s += "end\n\n";
    s += "function __tavro_files --description 'True when a file name may stand at the cursor'\n";
    s += "    set -l s (__tavro_state)\n";
    s += "    test \"$s[2]\" = files\n";
    s += "end\n\n";
}

// Emits the three lookup functions the walk consults. Each is one fish switch keyed by "node:word"
// and filled from the node list.
void append_tables(std::string& s, const std::vector<CompletionNode>& nodes) {
    s += "function __tavro_next --description 'The node, sub-command flag and slots that word "
         "$argv[2] leads to from node $argv[1]'\n";
    s += "    switch \"$argv[1]:$argv[2]\"\n";
    for (const auto& n : nodes) {
        // next holds hidden names and aliases as well, so the walk follows words the menu never
        // shows.
        for (const auto& [word, target] : n.next) {
            const CompletionNode& t = node_by_id(nodes, target);
            // The target's flag and slots are printed so the walk can switch both in one step.
            // Empty slots print "-" so that $n[3] always exists.
            fmt::format_to(std::back_inserter(s),
                           "        case {}\n            printf '%s\\n' {} {} {}\n",
                           quote_fish(n.id + ":" + word), target, t.has_subs ? 1 : 0,
                           t.slots.empty() ? "-" : t.slots);
        }
    }
    s += "    end\n";
    s += "end\n\n";
    s += "function __tavro_value --description 'True when word $argv[2] is one of the fixed values "
         "of node $argv[1]'\n";
    s += "    switch \"$argv[1]:$argv[2]\"\n";
    for (const auto& n : nodes) {
        // A node without fixed values gets no case, and the function returns 1 for any word there.
        if (n.values.empty()) continue;
        s += "        case";
        for (const auto& v : n.values) s += " " + quote_fish(n.id + ":" + v);
        s += "\n            return 0\n";
    }
    s += "    end\n";
    s += "    return 1\n";
    s += "end\n\n";
    s += "function __tavro_option --description 'What option form $argv[2] does at node $argv[1] "
         "(0 a flag, 1 it takes a value, 2 it ends the parse, 3 it takes a number), the argument "
         "it sets and those it rules out'\n";
    s += "    switch \"$argv[1]:$argv[2]\"\n";
    for (const auto& g : option_groups(nodes)) {
        s += "        case";
        // Every node:form pair in a group shares one case. The printed effect, key and blocks come
        // from the group's first option.
        for (const auto& [n, o] : g.forms) s += " " + quote_fish(n->id + ":" + o->word);
        fmt::format_to(std::back_inserter(s), "\n            printf '%s\\n' {} {}",
                       static_cast<int>(g.first->effect),
                       g.first->key.empty() ? "-" : g.first->key);
        for (const auto& b : g.first->blocks) s += " " + b;
        s += "\n";
    }
    s += "    end\n";
    s += "end\n\n";
}

}  // namespace

// Assembles the fish script: the state helpers, then the tables, then `complete` rules for each
// node's commands, values and options, each rule conditioned on the state.
std::string fish_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(128 * 1024);
    s += "# fish completion for tavro\n";
    append_state(s);
    append_tables(s, nodes);
    // File names are turned off everywhere unless the state says a file may stand at the cursor.
    s += "complete -c tavro -n 'not __tavro_files' -f\n";
    for (const auto& n : nodes) {
        for (const auto& c : n.commands) {
            fmt::format_to(std::back_inserter(s),
                           "complete -c tavro -n '__tavro_offers {} commands' -a {}", n.id,
                           quote_fish(c.word));
            if (!c.help.empty()) s += " -d " + quote_fish(c.help);
            s += "\n";
        }
        for (const auto& v : n.values)
            fmt::format_to(std::back_inserter(s),
                           "complete -c tavro -n '__tavro_offers {} values' -a {}\n", n.id,
                           quote_fish(v));
        for (const auto& o : n.options) {
            // Long forms start with "--", so anything longer than two characters, like "--since"
            // against "-f".
            bool is_long = o.word.size() > 2;
            // One condition per node and one per argument: fish caches each condition's
            // outcome during a completion, so few distinct conditions keep it fast.
            fmt::format_to(std::back_inserter(s), "complete -c tavro -n '__tavro_takes {}'", n.id);
            if (!o.key.empty())
                fmt::format_to(std::back_inserter(s), " -n '__tavro_unused {}'", o.key);
            // A short form is offered as a plain word: fish would join every short form it
            // knows, whatever its condition, into clusters the parser refuses ("-fa" where
            // no "-f" is accepted).
            if (is_long)
                fmt::format_to(std::back_inserter(s), " -l {}", o.word.substr(2));
            else
                fmt::format_to(std::back_inserter(s), " -a {}", quote_fish(o.word));
            // -r says the long option needs an argument, so fish completes its value in the next
            // word. Short forms are plain words and carry no such flag.
            if (is_long && (o.effect == OptionEffect::Value || o.effect == OptionEffect::Number))
                s += " -r";
            if (!o.help.empty()) s += " -d " + quote_fish(o.help);
            s += "\n";
        }
    }
    return s;
}

}  // namespace tavro::cli
