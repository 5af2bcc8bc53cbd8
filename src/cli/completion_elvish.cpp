// Elvish: an argument completer that walks the typed words as the parser does and puts
// the candidates the parser accepts at the cursor; the editor filters them by the typed
// prefix.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

namespace {

// Writes the walk's lookup tables as elvish maps. next is keyed by "id:word" and gives the target
// node's id.
void append_tables(std::string& s, const std::vector<CompletionNode>& nodes) {
    s += "    var next = [\n";
    for (const auto& n : nodes)
        for (const auto& [word, target] : n.next)
            fmt::format_to(std::back_inserter(s), "        &{}={}\n",
                           quote_doubled(n.id + ":" + word), quote_doubled(target));
    s += "    ]\n";
    s += "    # The nodes whose plain words name a sub-command, and the positionals of the "
         "others.\n";
    s += "    var subs = [\n";
    // Only nodes with sub-commands get an entry; the walk tests membership with has-key.
    for (const auto& n : nodes)
        if (n.has_subs)
            fmt::format_to(std::back_inserter(s), "        &{}=$true\n", quote_doubled(n.id));
    s += "    ]\n";
    s += "    var slots = [\n";
    for (const auto& n : nodes)
        if (!n.slots.empty())
            fmt::format_to(std::back_inserter(s), "        &{}={}\n", quote_doubled(n.id), n.slots);
    s += "    ]\n";
    s += "    # What an option form does at a node (0 a flag, 1 it takes a value, 2 it ends the\n";
    s += "    # parse, 3 it takes a number), the argument it sets (empty: nothing to record) and\n";
    s += "    # those it rules out.\n";
    s += "    var options = [\n";
    for (const auto& n : nodes) {
        // Each entry is a list the walk reads by index: $o[0] the effect, $o[1] the key, and
        // $o[2..] the keys it rules out.
        for (const auto& o : n.options) {
            fmt::format_to(std::back_inserter(s), "        &{}=[{} {}",
                           quote_doubled(n.id + ":" + o.word), static_cast<int>(o.effect),
                           quote_doubled(o.key));
            for (const auto& b : o.blocks) s += " " + quote_doubled(b);
            s += "]\n";
        }
    }
    s += "    ]\n";
}

// Writes the candidate tables used after the walk: commands with their help, fixed values, and
// each node's option forms with key and help.
void append_candidates(std::string& s, const std::vector<CompletionNode>& nodes) {
    s += "    var commands = [\n";
    for (const auto& n : nodes) {
        if (n.commands.empty()) continue;
        fmt::format_to(std::back_inserter(s), "        &{}=[\n", quote_doubled(n.id));
        for (const auto& c : n.commands)
            fmt::format_to(std::back_inserter(s), "            [{} {}]\n", quote_doubled(c.word),
                           quote_doubled(c.help));
        s += "        ]\n";
    }
    s += "    ]\n";
    s += "    var values = [\n";
    for (const auto& n : nodes) {
        if (n.values.empty()) continue;
        fmt::format_to(std::back_inserter(s), "        &{}=[", quote_doubled(n.id));
        for (const auto& v : n.values) s += " " + quote_doubled(v);
        s += " ]\n";
    }
    s += "    ]\n";
    s += "    var node-options = [\n";
    for (const auto& n : nodes) {
        // Every node gets an entry here, even one with no options, so the final lookup of
        // $node-options[$node] always finds a key.
        fmt::format_to(std::back_inserter(s), "        &{}=[\n", quote_doubled(n.id));
        for (const auto& o : n.options)
            fmt::format_to(std::back_inserter(s), "            [{} {} {}]\n", quote_doubled(o.word),
                           quote_doubled(o.key), quote_doubled(o.help));
        s += "        ]\n";
    }
    s += "    ]\n";
}

// Writes the walk over the typed words. It moves node along next, counts positionals in npos,
// records keys in given, and holds in skip the effect of an option whose value is the next word.
void append_walk(std::string& s) {
    s += "    # mode: normal; dashdash after a bare \"--\"; help after the help command; rest once "
         "a\n";
    s += "    # list that takes every remaining word has started; any once help or version ended\n";
    s += "    # the parse; dead once the parser refuses the line; value on an option's value,\n";
    s += "    # number when that value is a number.\n";
    s += "    var node = tavro\n";
    s += "    var mode = normal\n";
    // npos is a number, so that < and + in next-slot and in the positional step compare and add
    // numerically.
    s += "    var npos = (num 0)\n";
    s += "    var given = [&]\n";
    s += "    # The digit of the option whose value is the next word, else ''.\n";
    s += "    var skip = ''\n";
    s += "    fn node-slots {\n";
    s += "        if (has-key $slots $node) { put $slots[$node] } else { put '' }\n";
    s += "    }\n";
    s += "    fn next-slot {\n";
    s += "        var s = (node-slots)\n";
    s += "        if (< $npos (count $s)) { put $s[$npos] } else { put '' }\n";
    s += "    }\n";
    s += "    # Records the argument of option entry $o as given, and those it rules out; false\n";
    s += "    # when it was given or ruled out before.\n";
    s += "    fn record {|o|\n";
    s += "        var k = $o[1]\n";
    // A key already given makes record fail. Otherwise the key, when not empty, and every key the
    // option rules out are marked, so a later form of a ruled-out argument fails here too.
    s += "        if (and (not-eq $k '') (has-key $given $k)) {\n";
    s += "            put $false\n";
    s += "        } else {\n";
    s += "            if (not-eq $k '') { set given[$k] = $true }\n";
    s += "            for b $o[2..] { set given[$b] = $true }\n";
    s += "            put $true\n";
    s += "        }\n";
    s += "    }\n";
    s += "    # An unknown option starts a trailing list that has not started yet.\n";
    s += "    fn unknown {\n";
    // An unknown option is taken as the first word of a trailing list when the node has a t slot;
    // otherwise the parser refuses the line.
    s += "        if (str:contains (node-slots) t) { set mode = rest } else { set mode = dead }\n";
    s += "    }\n";
    s += "    fn option-word {|w|\n";
    s += "        if (str:has-prefix $w --) {\n";
    // The form is the text before the first "=", so "--out=x" is looked up as "--out".
    s += "            var form = (str:split &max=2 = $w | take 1)\n";
    s += "            var has-eq = (str:contains $w =)\n";
    s += "            if (not (has-key $options $node':'$form)) {\n";
    s += "                unknown\n";
    s += "                return\n";
    s += "            }\n";
    s += "            var o = $options[$node':'$form]\n";
    // An option that ends the parse turns the line dead when given "=value", and otherwise makes
    // any further word acceptable.
    s += "            if (eq $o[0] 2) {\n";
    s += "                if $has-eq { set mode = dead } else { set mode = any }\n";
    // Repeating or contradicting an argument is refused, and so is a flag (effect 0) given a value
    // with "=".
    s += "            } elif (or (not (record $o)) (and (eq $o[0] 0) $has-eq)) {\n";
    s += "                set mode = dead\n";
    // A value-taking option without "=" takes the next word as its value, so skip keeps its effect
    // digit, 1 or 3.
    s += "            } elif (and (has-value [1 3] $o[0]) (not $has-eq)) {\n";
    s += "                set skip = $o[0]\n";
    s += "            }\n";
    s += "            return\n";
    s += "        }\n";
    s += "        # A cluster of short forms: flags, then at most one option whose value is the\n";
    s += "        # rest of the word or the next word.\n";
    // Splitting on '' gives single characters, and index 0 is the dash, so j starts at 1. For
    // example, "-xo" checks -x and then -o.
    s += "        var cs = [(str:split '' $w)]\n";
    s += "        for j [(range 1 (count $cs))] {\n";
    s += "            var form = '-'$cs[$j]\n";
    s += "            if (not (has-key $options $node':'$form)) {\n";
    // Only an unknown first letter counts as an unknown option; one later in the cluster makes the
    // line dead.
    s += "                if (== $j 1) { unknown } else { set mode = dead }\n";
    s += "                return\n";
    s += "            }\n";
    s += "            var after = ''\n";
    // after is only the next character. An "=" there makes a flag dead, any other character is the
    // value of a value-taking option, and nothing there leaves the value to the next word.
    s += "            if (< (+ $j 1) (count $cs)) { set after = $cs[(+ $j 1)] }\n";
    s += "            var o = $options[$node':'$form]\n";
    s += "            if (eq $o[0] 2) {\n";
    s += "                if (eq $after =) { set mode = dead } else { set mode = any }\n";
    s += "                return\n";
    s += "            }\n";
    s += "            if (or (not (record $o)) (and (eq $o[0] 0) (eq $after =))) {\n";
    s += "                set mode = dead\n";
    s += "                return\n";
    s += "            }\n";
    s += "            if (has-value [1 3] $o[0]) {\n";
    s += "                if (eq $after '') { set skip = $o[0] }\n";
    s += "                return\n";
    s += "            }\n";
    s += "        }\n";
    s += "    }\n";
    // The slice leaves out the command name and the last word, which is the word being completed.
    s += "    for w $words[1..-1] {\n";
    s += "        if (not-eq $skip '') {\n";
    s += "            # A value in a word of its own may not look like an option.\n";
    // The value word is consumed whether or not it is refused, and skip is cleared.
    s += "            if (and (str:has-prefix $w -) (> (count $w) 1)) { set mode = dead }\n";
    s += "            set skip = ''\n";
    s += "            continue\n";
    s += "        }\n";
    s += "        if (eq $mode normal) {\n";
    s += "            if (eq $w --) {\n";
    s += "                set mode = dashdash\n";
    s += "                continue\n";
    s += "            }\n";
    s += "            if (and (str:has-prefix $w -) (> (count $w) 1)) {\n";
    s += "                option-word $w\n";
    s += "                continue\n";
    s += "            }\n";
    // At a node with sub-commands, a plain word must name one of them or be help; anything else
    // ends the walk as dead.
    s += "            if (has-key $subs $node) {\n";
    s += "                if (has-key $next $node':'$w) {\n";
    s += "                    set node = $next[$node':'$w]\n";
    s += "                    set npos = (num 0)\n";
    s += "                } elif (eq $w help) {\n";
    s += "                    set mode = help\n";
    s += "                } else {\n";
    s += "                    set mode = dead\n";
    s += "                }\n";
    s += "                continue\n";
    s += "            }\n";
    // In help mode the words walk down the command tree through next. A second help at a node with
    // sub-commands ends in any, and any other word makes the line dead.
    s += "        } elif (eq $mode help) {\n";
    s += "            if (has-key $next $node':'$w) {\n";
    s += "                set node = $next[$node':'$w]\n";
    s += "            } elif (and (eq $w help) (has-key $subs $node)) {\n";
    s += "                set mode = any\n";
    s += "            } else {\n";
    s += "                set mode = dead\n";
    s += "            }\n";
    s += "            continue\n";
    // The rest, any, dead, value and number modes stop the walk. Normal at a node without
    // sub-commands, and dashdash, fall through to the positional step.
    s += "        } elif (not-eq $mode dashdash) {\n";
    s += "            break\n";
    s += "        }\n";
    s += "        # A positional word fills the next slot; a fixed value must be one of the "
         "node's.\n";
    // An empty slot (past the end of slots) makes the line dead. An m slot leaves npos unchanged,
    // so with slots "vm" the first word is checked against the values and every later one fills
    // the m slot.
    s += "        var slot = (next-slot)\n";
    s += "        if (eq $slot v) {\n";
    s += "            if (not (has-value $values[$node] $w)) { set mode = dead }\n";
    s += "            set npos = (+ $npos 1)\n";
    s += "        } elif (eq $slot f) {\n";
    s += "            set npos = (+ $npos 1)\n";
    s += "        } elif (eq $slot t) {\n";
    s += "            set mode = rest\n";
    s += "        } elif (not-eq $slot m) {\n";
    s += "            set mode = dead\n";
    s += "        }\n";
    s += "    }\n";
    // A skip left over means the cursor word is the pending option's value, so the mode becomes
    // value or number.
    s += "    if (eq $skip 1) {\n";
    s += "        set mode = value\n";
    s += "    } elif (eq $skip 3) {\n";
    s += "        set mode = number\n";
    s += "    }\n";
}

}  // namespace

// Assembles the argument completer. It defines cand, the tables, the candidates and the walk, then
// offers by the final mode. The options are added on top of the other candidates in normal mode.
std::string elvish_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(128 * 1024);
    s += "# elvish completion for tavro\n";
    s += "use str\n\n";
    s += "set edit:completion:arg-completer[tavro] = {|@words|\n";
    // The inserted text is always the bare word; a description appears only in the display, in
    // parentheses.
    s += "    fn cand {|text desc|\n";
    s += "        if (eq $desc '') {\n";
    s += "            edit:complex-candidate $text\n";
    s += "        } else {\n";
    s += "            edit:complex-candidate $text &display=$text' ('$desc')'\n";
    s += "        }\n";
    s += "    }\n";
    append_tables(s, nodes);
    append_candidates(s, nodes);
    append_walk(s);
    s += "    var slot = (next-slot)\n";
    // For the value, rest and any modes, the completer offers file names. The dead and number
    // modes match no branch of this chain, so they get no candidates from it.
    s += "    if (has-value [value rest any] $mode) {\n";
    s += "        # Any word is accepted: file names.\n";
    s += "        edit:complete-filename $words[-1]\n";
    // Commands are offered in help mode, and in normal mode at a node with sub-commands; a node
    // with no command list gets none.
    s += "    } elif (or (eq $mode help) (and (eq $mode normal) (has-key $subs $node))) {\n";
    s += "        if (has-key $commands $node) {\n";
    s += "            for c $commands[$node] { cand $c[0] $c[1] }\n";
    s += "        }\n";
    // A v slot offers the node's fixed values without descriptions.
    s += "    } elif (and (has-value [normal dashdash] $mode) (eq $slot v)) {\n";
    s += "        for v $values[$node] { cand $v '' }\n";
    // The f, m and t slots accept any word, so they offer file names.
    s += "    } elif (and (has-value [normal dashdash] $mode) (has-value [f m t] $slot)) {\n";
    s += "        edit:complete-filename $words[-1]\n";
    s += "    }\n";
    s += "    if (eq $mode normal) {\n";
    s += "        for o $node-options[$node] {\n";
    // An option is shown when it has no key or its key is not yet in given; a key ruled out by an
    // earlier option counts as given.
    s += "            if (or (eq $o[1] '') (not (has-key $given $o[1]))) { cand $o[0] $o[2] }\n";
    s += "        }\n";
    s += "    }\n";
    s += "}\n";
    return s;
}

}  // namespace tavro::cli
