# PowerShell completion for tavro
using namespace System.Management.Automation
using namespace System.Management.Automation.Language

Register-ArgumentCompleter -Native -CommandName 'tavro' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $next = [Collections.Hashtable]::new([StringComparer]::Ordinal)
@@NEXT@@
    # The nodes whose plain words name a sub-command, and the positionals of the others.
    $subs = [Collections.Hashtable]::new([StringComparer]::Ordinal)
@@SUBS@@
    $slots = [Collections.Hashtable]::new([StringComparer]::Ordinal)
@@SLOTS@@
    $values = [Collections.Hashtable]::new([StringComparer]::Ordinal)
@@VALUES@@
    # What an option form does at a node (0 a flag, 1 it takes a value, 2 it ends the
    # parse, 3 it takes a signed number, 4 an unsigned one), the argument it sets (empty:
    # nothing to record) and those it rules out.
    $options = [Collections.Hashtable]::new([StringComparer]::Ordinal)
@@OPTIONS@@
    # The largest number of each kind, and the largest after '-' ('': none is accepted).
    $numbers = [Collections.Hashtable]::new()
@@NUMBERS@@
    # Whether $v is a number the parser accepts for an option form of digit $d: digits
    # after an optional sign, and no more than the bound once the leading zeros are gone.
    # The bound is compared as text (by length, then digit by digit): [long] overflows.
    $isNumber = {
        param($d, [string]$v)
        $max, $neg = $numbers[$d]
        if ($v.Length -gt 0 -and $v[0] -ceq '+') {
            $v = $v.Substring(1)
        } elseif ($v.Length -gt 0 -and $v[0] -ceq '-') {
            if ($neg -ceq '') { return $false }
            $v = $v.Substring(1)
            $max = $neg
        }
        if ($v.Length -eq 0 -or $v -cmatch '[^0-9]') { return $false }
        $v = $v.TrimStart('0')
        return $v.Length -lt $max.Length -or
            ($v.Length -eq $max.Length -and [string]::CompareOrdinal($v, $max) -le 0)
    }

    # mode: normal; dashdash after a bare '--'; help after the help command; rest once a
    # list that takes every remaining word has started; any once help or version ended
    # the parse; dead once the parser refuses the line; value on an option's value,
    # number when that value is a number.
    $node = 'tavro'
    $nodeSlots = ''
    $mode = 'normal'
    $npos = 0
    # The digit of the option whose value is the next word, else 0.
    $skip = 0
    $given = [Collections.Generic.HashSet[string]]::new([StringComparer]::Ordinal)
    $elements = $commandAst.CommandElements
    # The words after the cursor count only for the options they give (not offered
    # again): the walk goes on through them from where the cursor left it, and comes
    # back there.
    $back = $null
    for ($i = 1; $i -lt $elements.Count; $i++) {
        if ($null -eq $back -and $elements[$i].Extent.EndOffset -ge $cursorPosition) {
            if ($mode -cne 'normal' -or $skip) { break }
            $back = $node, $nodeSlots, $npos
            # The word at the cursor, if the cursor stands in it.
            if ($elements[$i].Extent.StartOffset -le $cursorPosition) { continue }
        }
        # A quoted word reaches the program without its quotes. A word holding an
        # expansion (a variable, a sub-expression) is expanded only when the line runs:
        # any number or value is accepted there.
        $expands = $false
        if ($elements[$i] -is [StringConstantExpressionAst]) {
            $w = $elements[$i].Value
        } else {
            $w = $elements[$i].Extent.Text
            $expands = $w.IndexOfAny([char[]]'$(') -ge 0
        }
        if ($skip) {
            # A value in a word of its own may not look like an option, and a number must
            # be one the parser accepts.
            if ($w.Length -gt 1 -and $w[0] -ceq '-') {
                $mode = 'dead'
            } elseif ($skip -ne 1 -and -not $expands -and -not (& $isNumber $skip $w)) {
                $mode = 'dead'
            }
            $skip = 0
            continue
        }
        if ($mode -ceq 'normal') {
            if ($w -ceq '--') { $mode = 'dashdash'; continue }
            if ($w.Length -gt 1 -and $w[0] -ceq '-') {
                if ($w[1] -ceq '-') {
                    $o = $options["${node}:" + ($w -csplit '=', 2)[0]]
                    $hasEq = $w.Contains('=')
                    if ($null -eq $o) {
                        # An unknown option starts a trailing list that has not started yet.
                        if ($nodeSlots.Contains('t')) { $mode = 'rest' } else { $mode = 'dead' }
                    } elseif ($o[0] -eq 2) {
                        if ($hasEq) { $mode = 'dead' } else { $mode = 'any' }
                    } elseif (($o[1] -cne '' -and -not $given.Add($o[1])) -or ($o[0] -eq 0 -and $hasEq)) {
                        $mode = 'dead'
                    } else {
                        for ($b = 2; $b -lt $o.Count; $b++) { [void]$given.Add($o[$b]) }
                        if (-not $hasEq) {
                            if ($o[0] -eq 1 -or $o[0] -ge 3) { $skip = $o[0] }
                        } elseif ($o[0] -ge 3 -and -not $expands -and -not (& $isNumber $o[0] ($w -csplit '=', 2)[1])) {
                            $mode = 'dead'
                        }
                    }
                    continue
                }
                # A cluster of short forms: flags, then at most one option whose value is
                # the rest of the word or the next word.
                for ($j = 1; $j -lt $w.Length; $j++) {
                    $o = $options["${node}:-" + $w[$j]]
                    if ($null -eq $o) {
                        if ($j -eq 1 -and $nodeSlots.Contains('t')) { $mode = 'rest' } else { $mode = 'dead' }
                        break
                    }
                    $after = ''
                    if ($j + 1 -lt $w.Length) { $after = [string]$w[$j + 1] }
                    if ($o[0] -eq 2) {
                        if ($after -ceq '=') { $mode = 'dead' } else { $mode = 'any' }
                        break
                    }
                    if (($o[1] -cne '' -and -not $given.Add($o[1])) -or ($o[0] -eq 0 -and $after -ceq '=')) {
                        $mode = 'dead'
                        break
                    }
                    for ($b = 2; $b -lt $o.Count; $b++) { [void]$given.Add($o[$b]) }
                    if ($o[0] -eq 1 -or $o[0] -ge 3) {
                        if ($after -ceq '') {
                            $skip = $o[0]
                        } elseif ($o[0] -ge 3) {
                            $v = $w.Substring($j + 1)
                            if ($v.Length -gt 0 -and $v[0] -ceq '=') { $v = $v.Substring(1) }
                            if (-not $expands -and -not (& $isNumber $o[0] $v)) { $mode = 'dead' }
                        }
                        break
                    }
                }
                continue
            }
            if ($subs.ContainsKey($node)) {
                if ($next.ContainsKey("${node}:$w")) {
                    $node = $next["${node}:$w"]
                    $nodeSlots = [string]$slots[$node]
                    $npos = 0
                } elseif ($w -ceq 'help') {
                    $mode = 'help'
                } else {
                    $mode = 'dead'
                }
                continue
            }
        } elseif ($mode -ceq 'help') {
            if ($next.ContainsKey("${node}:$w")) {
                $node = $next["${node}:$w"]
                $nodeSlots = [string]$slots[$node]
            } elseif ($w -ceq 'help' -and $subs.ContainsKey($node)) {
                $mode = 'any'
            } else {
                $mode = 'dead'
            }
            continue
        } elseif ($mode -cne 'dashdash') {
            break
        }
        # A positional word fills the next slot; a fixed value must be one of the node's.
        $slot = ''
        if ($npos -lt $nodeSlots.Length) { $slot = [string]$nodeSlots[$npos] }
        if ($slot -ceq 'v' -and -not $expands -and -not ($values[$node] -ccontains $w)) { $mode = 'dead' }
        if ($slot -ceq 'f' -or $slot -ceq 'v') { $npos++ }
        elseif ($slot -ceq 't') { $mode = 'rest' }
        elseif ($slot -cne 'm') { $mode = 'dead' }
    }
    if ($null -ne $back) {
        $node, $nodeSlots, $npos = $back
        $mode = 'normal'
        $skip = 0
    }
    if ($skip -eq 1) { $mode = 'value' } elseif ($skip -ge 3) { $mode = 'number' }
    $slot = ''
    if ($npos -lt $nodeSlots.Length) { $slot = [string]$nodeSlots[$npos] }
    # Nothing returned leaves PowerShell's own completion (file names): wanted for an
    # option's value and the words of a trailing list.
    if ($mode -ceq 'value' -or $mode -ceq 'rest' -or $mode -ceq 'any') { return }
    $offerCommands = $mode -ceq 'help' -or ($mode -ceq 'normal' -and $subs.ContainsKey($node))
    $offerValues = -not $offerCommands -and $slot -ceq 'v' -and ($mode -ceq 'normal' -or $mode -ceq 'dashdash')
    $offerOptions = $mode -ceq 'normal'

    $completions = @(switch -CaseSensitive ($node) {
@@NODES@@
    })

    $completions.Where{ $_.CompletionText -like "$wordToComplete*" } |
        Sort-Object -Property ListItemText
}
