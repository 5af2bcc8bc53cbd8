// PowerShell: a native argument completer that walks the command elements before the
// cursor as the parser does and returns the candidates it accepts there, matching the
// prefix. Words are compared exactly (ordinal), as the parser compares them.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

namespace {

// Renders one CompletionResult literal: the word as both completion text and list text, the given
// result type, and the tool tip.
std::string result(std::string_view word, std::string_view help, const char* type) {
    // A tool tip may not be empty: an item without a description shows its own word.
    std::string_view tip = help.empty() ? word : help;
    return fmt::format("[CompletionResult]::new({}, {}, [CompletionResultType]::{}, {})",
                       quote_doubled(word), quote_doubled(word), type, quote_doubled(tip));
}

void append_tables(std::string& s, const std::vector<CompletionNode>& nodes) {
    // The Ordinal comparer makes every key lookup case-sensitive, as the parser is.
    s += "    $next = [Collections.Hashtable]::new([StringComparer]::Ordinal)\n";
    for (const auto& n : nodes)
        for (const auto& [word, target] : n.next)
            fmt::format_to(std::back_inserter(s), "    $next[{}] = {}\n",
                           quote_doubled(n.id + ":" + word), quote_doubled(target));
    s += "    # The nodes whose plain words name a sub-command, and the positionals of the "
         "others.\n";
    s += "    $subs = [Collections.Hashtable]::new([StringComparer]::Ordinal)\n";
    // Only nodes with sub-commands are listed. The walk asks ContainsKey, so a missing key means
    // plain words are positionals.
    for (const auto& n : nodes)
        if (n.has_subs)
            fmt::format_to(std::back_inserter(s), "    $subs[{}] = $true\n", quote_doubled(n.id));
    s += "    $slots = [Collections.Hashtable]::new([StringComparer]::Ordinal)\n";
    // Nodes without positionals are left out. The walk's [string] cast turns the missing entry
    // into an empty string.
    for (const auto& n : nodes)
        if (!n.slots.empty())
            fmt::format_to(std::back_inserter(s), "    $slots[{}] = {}\n", quote_doubled(n.id),
                           quote_doubled(n.slots));
    s += "    $values = [Collections.Hashtable]::new([StringComparer]::Ordinal)\n";
    for (const auto& n : nodes) {
        if (n.values.empty()) continue;
        fmt::format_to(std::back_inserter(s), "    $values[{}] = ", quote_doubled(n.id));
        for (std::size_t i = 0; i < n.values.size(); ++i)
            s += (i ? ", " : "") + quote_doubled(n.values[i]);
        s += "\n";
    }
    s += "    # What an option form does at a node (0 a flag, 1 it takes a value, 2 it ends the\n";
    s += "    # parse, 3 it takes a number), the argument it sets (empty: nothing to record) and\n";
    s += "    # those it rules out.\n";
    s += "    $options = [Collections.Hashtable]::new([StringComparer]::Ordinal)\n";
    for (const auto& n : nodes) {
        for (const auto& o : n.options) {
            // Each entry is an array: [0] the effect digit, [1] the key ('' when nothing is
            // recorded), [2..] the keys it rules out.
            fmt::format_to(std::back_inserter(s), "    $options[{}] = {}, {}",
                           quote_doubled(n.id + ":" + o.word), static_cast<int>(o.effect),
                           quote_doubled(o.key));
            for (const auto& b : o.blocks) s += ", " + quote_doubled(b);
            s += "\n";
        }
    }
    s += "\n";
}

// Emits the walk as PowerShell statements inside the completer block, ending with the offer flags
// that the per-node switch tests.
void append_walk(std::string& s) {
    s += "    # mode: normal; dashdash after a bare '--'; help after the help command; rest once "
         "a\n";
    s += "    # list that takes every remaining word has started; any once help or version ended\n";
    s += "    # the parse; dead once the parser refuses the line; value on an option's value,\n";
    s += "    # number when that value is a number.\n";
    s += "    $node = 'tavro'\n";
    // The root starts with no positional slots. Each transition reloads nodeSlots from $slots.
    s += "    $nodeSlots = ''\n";
    s += "    $mode = 'normal'\n";
    s += "    $npos = 0\n";
    s += "    # The digit of the option whose value is the next word, else 0.\n";
    s += "    $skip = 0\n";
    s += "    $given = [Collections.Generic.HashSet[string]]::new([StringComparer]::Ordinal)\n";
    s += "    $elements = $commandAst.CommandElements\n";
    s += "    for ($i = 1; $i -lt $elements.Count; $i++) {\n";
    // The element reaching the cursor is the word being completed, so it and everything after stay
    // out of the walk.
    s += "        if ($elements[$i].Extent.EndOffset -ge $cursorPosition) { break }\n";
    s += "        $w = $elements[$i].Extent.Text\n";
    s += "        if ($skip) {\n";
    s += "            # A value in a word of its own may not look like an option.\n";
    // A word of two or more characters starting with a dash.
    s += "            if ($w.Length -gt 1 -and $w[0] -ceq '-') { $mode = 'dead' }\n";
    s += "            $skip = 0\n";
    s += "            continue\n";
    s += "        }\n";
    s += "        if ($mode -ceq 'normal') {\n";
    s += "            if ($w -ceq '--') { $mode = 'dashdash'; continue }\n";
    s += "            if ($w.Length -gt 1 -and $w[0] -ceq '-') {\n";
    s += "                if ($w[1] -ceq '-') {\n";
    // -csplit with a limit of 2 keeps only the text before the first "=" as the option name.
    s += "                    $o = $options[\"${node}:\" + ($w -csplit '=', 2)[0]]\n";
    s += "                    $hasEq = $w.Contains('=')\n";
    s += "                    if ($null -eq $o) {\n";
    s += "                        # An unknown option starts a trailing list that has not started "
         "yet.\n";
    s += "                        if ($nodeSlots.Contains('t')) { $mode = 'rest' } else { $mode = "
         "'dead' }\n";
    s += "                    } elseif ($o[0] -eq 2) {\n";
    s += "                        if ($hasEq) { $mode = 'dead' } else { $mode = 'any' }\n";
    // HashSet.Add returns false for a key already present, so one call both catches a repeat or
    // ruled-out argument and records the key.
    s += "                    } elseif (($o[1] -cne '' -and -not $given.Add($o[1])) -or ($o[0] "
         "-eq 0 -and $hasEq)) {\n";
    s += "                        $mode = 'dead'\n";
    s += "                    } else {\n";
    // Blocked keys start at index 2 of the option entry.
    s += "                        for ($b = 2; $b -lt $o.Count; $b++) { "
         "[void]$given.Add($o[$b]) }\n";
    s += "                        if (($o[0] -eq 1 -or $o[0] -eq 3) -and -not $hasEq) { $skip = "
         "$o[0] }\n";
    s += "                    }\n";
    s += "                    continue\n";
    s += "                }\n";
    s += "                # A cluster of short forms: flags, then at most one option whose value "
         "is\n";
    s += "                # the rest of the word or the next word.\n";
    s += "                for ($j = 1; $j -lt $w.Length; $j++) {\n";
    s += "                    $o = $options[\"${node}:-\" + $w[$j]]\n";
    s += "                    if ($null -eq $o) {\n";
    s += "                        if ($j -eq 1 -and $nodeSlots.Contains('t')) { $mode = 'rest' } "
         "else { $mode = 'dead' }\n";
    s += "                        break\n";
    s += "                    }\n";
    s += "                    $after = ''\n";
    s += "                    if ($j + 1 -lt $w.Length) { $after = [string]$w[$j + 1] }\n";
    s += "                    if ($o[0] -eq 2) {\n";
    s += "                        if ($after -ceq '=') { $mode = 'dead' } else { $mode = 'any' }\n";
    s += "                        break\n";
    s += "                    }\n";
    s += "                    if (($o[1] -cne '' -and -not $given.Add($o[1])) -or ($o[0] -eq 0 "
         "-and $after -ceq '=')) {\n";
    s += "                        $mode = 'dead'\n";
    s += "                        break\n";
    s += "                    }\n";
    s += "                    for ($b = 2; $b -lt $o.Count; $b++) { [void]$given.Add($o[$b]) }\n";
    s += "                    if ($o[0] -eq 1 -or $o[0] -eq 3) {\n";
    s += "                        if ($after -ceq '') { $skip = $o[0] }\n";
    s += "                        break\n";
    s += "                    }\n";
    s += "                }\n";
    s += "                continue\n";
    s += "            }\n";
    s += "            if ($subs.ContainsKey($node)) {\n";
    s += "                if ($next.ContainsKey(\"${node}:$w\")) {\n";
    s += "                    $node = $next[\"${node}:$w\"]\n";
    // Moving to a new node reloads its slots, and its positionals start again at 0.
    s += "                    $nodeSlots = [string]$slots[$node]\n";
    s += "                    $npos = 0\n";
    s += "                } elseif ($w -ceq 'help') {\n";
    s += "                    $mode = 'help'\n";
    s += "                } else {\n";
    s += "                    $mode = 'dead'\n";
    s += "                }\n";
    s += "                continue\n";
    s += "            }\n";
    s += "        } elseif ($mode -ceq 'help') {\n";
    s += "            if ($next.ContainsKey(\"${node}:$w\")) {\n";
    s += "                $node = $next[\"${node}:$w\"]\n";
    s += "                $nodeSlots = [string]$slots[$node]\n";
    s += "            } elseif ($w -ceq 'help' -and $subs.ContainsKey($node)) {\n";
    s += "                $mode = 'any'\n";
    s += "            } else {\n";
    s += "                $mode = 'dead'\n";
    s += "            }\n";
    s += "            continue\n";
    s += "        } elseif ($mode -cne 'dashdash') {\n";
    s += "            break\n";
    s += "        }\n";
    s += "        # A positional word fills the next slot; a fixed value must be one of the "
         "node's.\n";
    s += "        $slot = ''\n";
    s += "        if ($npos -lt $nodeSlots.Length) { $slot = [string]$nodeSlots[$npos] }\n";
    // A node without fixed values has no $values entry, so -ccontains finds nothing and the word
    // is refused.
    s +=
        "        if ($slot -ceq 'v' -and -not ($values[$node] -ccontains $w)) { $mode = 'dead' }\n";
    // f and v move to the next slot. m stays so it can take more words.
    s += "        if ($slot -ceq 'f' -or $slot -ceq 'v') { $npos++ }\n";
    s += "        elseif ($slot -ceq 't') { $mode = 'rest' }\n";
    s += "        elseif ($slot -cne 'm') { $mode = 'dead' }\n";
    s += "    }\n";
    s += "    if ($skip -eq 1) { $mode = 'value' } elseif ($skip -eq 3) { $mode = 'number' }\n";
    s += "    $slot = ''\n";
    s += "    if ($npos -lt $nodeSlots.Length) { $slot = [string]$nodeSlots[$npos] }\n";
    s += "    # Nothing returned leaves PowerShell's own completion (file names): wanted for an\n";
    s += "    # option's value and the words of a trailing list.\n";
    s += "    if ($mode -ceq 'value' -or $mode -ceq 'rest' -or $mode -ceq 'any') { return }\n";
    s += "    $offerCommands = $mode -ceq 'help' -or ($mode -ceq 'normal' -and "
         "$subs.ContainsKey($node))\n";
    // Values are offered only when commands are not, and only on a v slot reached in normal or
    // dashdash mode.
    s += "    $offerValues = -not $offerCommands -and $slot -ceq 'v' -and ($mode -ceq 'normal' "
         "-or $mode -ceq 'dashdash')\n";
    s += "    $offerOptions = $mode -ceq 'normal'\n\n";
}

}  // namespace

// Assembles the PowerShell completer: tables, walk, then a case-sensitive switch on the final node
// that gathers its candidates under the offer flags and filters them by the typed prefix.
std::string powershell_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(160 * 1024);
    s += "# PowerShell completion for tavro\n";
    s += "using namespace System.Management.Automation\n";
    s += "using namespace System.Management.Automation.Language\n\n";
    s += "Register-ArgumentCompleter -Native -CommandName 'tavro' -ScriptBlock {\n";
    s += "    param($wordToComplete, $commandAst, $cursorPosition)\n\n";
    append_tables(s, nodes);
    append_walk(s);
    // Each node id becomes one switch arm emitting its candidates. break stops the switch after
    // the matching arm.
    s += "    $completions = @(switch -CaseSensitive ($node) {\n";
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(s), "        {} {{\n", quote_doubled(n.id));
        if (!n.commands.empty()) {
            s += "            if ($offerCommands) {\n";
            for (const auto& c : n.commands)
                s += "                " + result(c.word, c.help, "ParameterValue") + "\n";
            s += "            }\n";
        }
        if (!n.values.empty()) {
            s += "            if ($offerValues) {\n";
            for (const auto& v : n.values)
                s += "                " + result(v, "", "ParameterValue") + "\n";
            s += "            }\n";
        }
        s += "            if ($offerOptions) {\n";
        for (const auto& o : n.options) {
            std::string r = result(o.word, o.help, "ParameterName");
            // An option that sets an argument is offered only while its key is absent from $given,
            // which also covers keys ruled out by earlier options.
            if (o.key.empty()) {
                s += "                " + r + "\n";
            } else {
                fmt::format_to(std::back_inserter(s),
                               "                if (-not $given.Contains({})) {{ {} }}\n",
                               quote_doubled(o.key), r);
            }
        }
        s += "            }\n";
        s += "            break\n";
        s += "        }\n";
    }
    s += "    })\n\n";
    // -like keeps the items whose completion text starts with the word at the cursor.
    s += "    $completions.Where{ $_.CompletionText -like \"$wordToComplete*\" } |\n";
    s += "        Sort-Object -Property ListItemText\n";
    s += "}\n";
    return s;
}

}  // namespace tavro::cli
