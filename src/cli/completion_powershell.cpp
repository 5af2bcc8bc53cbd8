// PowerShell: a native argument completer that walks the command elements before the
// cursor to the command node and returns that node's candidates matching the prefix.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion_scripts.h"

namespace tavro::cli {

namespace {

std::string result(const CompletionItem& item, const char* type) {
    // A tool tip may not be empty: an item without a description shows its own word.
    std::string_view tip = item.help.empty() ? std::string_view(item.word) : item.help;
    return fmt::format(
        "            [CompletionResult]::new({}, {}, [CompletionResultType]::{}, {})\n",
        quote_doubled(item.word), quote_doubled(item.word), type, quote_doubled(tip));
}

}  // namespace

std::string powershell_script(const std::vector<CompletionNode>& nodes) {
    std::string s;
    s.reserve(128 * 1024);
    s += "# PowerShell completion for tavro\n";
    s += "using namespace System.Management.Automation\n";
    s += "using namespace System.Management.Automation.Language\n\n";
    s += "Register-ArgumentCompleter -Native -CommandName 'tavro' -ScriptBlock {\n";
    s += "    param($wordToComplete, $commandAst, $cursorPosition)\n\n";
    s += "    $next = @{\n";
    for (const auto& n : nodes)
        for (const auto& [word, target] : n.next)
            fmt::format_to(std::back_inserter(s), "        {} = {}\n",
                           quote_doubled(n.id + ":" + word), quote_doubled(target));
    s += "    }\n";
    s += "    $takesValue = @{\n";
    for (const auto& n : nodes)
        for (const auto& o : n.value_options)
            fmt::format_to(std::back_inserter(s), "        {} = $true\n",
                           quote_doubled(n.id + ":" + o));
    s += "    }\n\n";
    s += "    $node = 'tavro'\n";
    s += "    $skip = $false\n";
    s += "    $prev = ''\n";
    s += "    $elements = $commandAst.CommandElements\n";
    s += "    for ($i = 1; $i -lt $elements.Count; $i++) {\n";
    s += "        if ($elements[$i].Extent.EndOffset -ge $cursorPosition) { break }\n";
    s += "        $w = $elements[$i].Extent.Text\n";
    s += "        $prev = $w\n";
    s += "        if ($skip) { $skip = $false; continue }\n";
    s += "        if ($w -ceq '--') { break }\n";
    s += "        if ($takesValue.ContainsKey(\"${node}:$w\")) { $skip = $true; continue }\n";
    s += "        if ($w.StartsWith('-')) { continue }\n";
    s += "        if ($next.ContainsKey(\"${node}:$w\")) { $node = $next[\"${node}:$w\"] }\n";
    s += "    }\n";
    s += "    if ($takesValue.ContainsKey(\"${node}:$prev\")) { return }\n\n";
    s += "    $completions = @(switch ($node) {\n";
    for (const auto& n : nodes) {
        fmt::format_to(std::back_inserter(s), "        {} {{\n", quote_doubled(n.id));
        for (const auto& c : n.commands) s += result(c, "ParameterValue");
        for (const auto& v : n.values) s += result({v, ""}, "ParameterValue");
        for (const auto& o : n.options) s += result(o, "ParameterName");
        s += "            break\n";
        s += "        }\n";
    }
    s += "    })\n\n";
    s += "    $completions.Where{ $_.CompletionText -like \"$wordToComplete*\" } |\n";
    s += "        Sort-Object -Property ListItemText\n";
    s += "}\n";
    return s;
}

}  // namespace tavro::cli
