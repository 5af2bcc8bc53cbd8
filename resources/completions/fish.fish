# fish completion for tavro
function __tavro_state --description 'Where the typed words leave tavro: the node, what a plain word may be (commands, values, files, none), whether options apply, then the arguments given'
    set -l cache (string join \n -- (commandline -cp))
    if set -q __tavro_last; and test "$cache" = "$__tavro_cache"
        printf '%s\n' $__tavro_last
        return
    end
    # Each word comes after a flag, 1 when it holds an expansion. (fish hands a
    # completion the text up to the cursor alone: the words after it are not known.)
    set -l typed (__tavro_words)
    # mode: normal; dashdash after a bare "--"; help after the help command; rest once a
    # list that takes every remaining word has started; any once help or version ended
    # the parse; dead once the parser refuses the line; value on an option's value,
    # number when that value is a number.
    set -l node tavro
    set -l subs 1
    set -l slots -
    set -l npos 0
    set -l mode normal
    set -l given
    set -l skip 0
    for i in (seq 2 (count $typed))
        # A word holding an expansion the shell performs when the line runs passes as a
        # number or as one of the values.
        set -l x (string sub -l 1 -- $typed[$i])
        set -l w (string sub -s 2 -- $typed[$i])
        if test $skip != 0
            # A value in a word of its own may not look like an option, and a number must
            # be one the parser accepts.
            if string match -q -- '-?*' $w; or begin
                    test $skip != 1 -a $x = 0; and not __tavro_number $skip $w
                end
                set mode dead
            end
            set skip 0
            continue
        end
        if test $mode = normal
            if test "$w" = --
                set mode dashdash
                continue
            else if string match -q -- '--?*' $w
                set -l o (__tavro_option $node (string split -m1 -- = $w)[1])
                if test -z "$o"
                    # An unknown option starts a trailing list that has not started yet.
                    string match -q -- '*t*' $slots; and set mode rest; or set mode dead
                else if test $o[1] = 2
                    string match -q -- '*=*' $w; and set mode dead; or set mode any
                else if contains -- $o[2] $given; or begin
                        test $o[1] = 0; and string match -q -- '*=*' $w
                    end
                    set mode dead
                else
                    test $o[2] != -; and set -a given $o[2]
                    set -a given $o[3..-1]
                    if not string match -q -- '*=*' $w
                        contains -- $o[1] 1 3 4; and set skip $o[1]
                    else if contains -- $o[1] 3 4; and test $x = 0
                        __tavro_number $o[1] (string split -m1 -- = $w)[2]; or set mode dead
                    end
                end
                continue
            else if string match -q -- '-?*' $w
                # A cluster of short forms: flags, then at most one option whose value is
                # the rest of the word or the next word.
                set -l chars (string split '' -- $w)
                for j in (seq 2 (count $chars))
                    set -l o (__tavro_option $node -$chars[$j])
                    if test -z "$o"
                        test $j = 2; and string match -q -- '*t*' $slots; and set mode rest; or set mode dead
                        break
                    end
                    set -l after (string sub -s (math $j + 1) -l 1 -- $w)
                    if test $o[1] = 2
                        test "$after" = =; and set mode dead; or set mode any
                        break
                    end
                    if contains -- $o[2] $given; or test "$o[1]$after" = 0=
                        set mode dead
                        break
                    end
                    test $o[2] != -; and set -a given $o[2]
                    set -a given $o[3..-1]
                    if contains -- $o[1] 1 3 4
                        if test -z "$after"
                            set skip $o[1]
                        else if contains -- $o[1] 3 4; and test $x = 0
                            set -l v (string sub -s (math $j + 1) -- $w)
                            __tavro_number $o[1] (string replace -r -- '^=' '' $v); or set mode dead
                        end
                        break
                    end
                end
                continue
            else if test $subs = 1
                set -l n (__tavro_next $node $w)
                if test -n "$n"
                    set node $n[1]
                    set subs $n[2]
                    set slots $n[3]
                    set npos 0
                else if test "$w" = help
                    set mode help
                else
                    set mode dead
                end
                continue
            end
        else if test $mode = help
            set -l n (__tavro_next $node $w)
            if test -n "$n"
                set node $n[1]
                set subs $n[2]
                set slots $n[3]
            else if test "$w" = help -a $subs = 1
                set mode any
            else
                set mode dead
            end
            continue
        else if test $mode != dashdash
            break
        end
        # A positional word fills the next slot; a fixed value must be one of the node's.
        set -l slot (string sub -s (math $npos + 1) -l 1 -- $slots)
        switch "$slot"
            case f
                set npos (math $npos + 1)
            case v
                test $x = 1; or __tavro_value $node $w; or set mode dead
                set npos (math $npos + 1)
            case m
            case t
                set mode rest
            case '*'
                set mode dead
        end
    end
    test $skip = 1; and set mode value
    contains -- $skip 3 4; and set mode number
    set -l slot (string sub -s (math $npos + 1) -l 1 -- $slots)
    set -l offer none
    switch $mode
        case value rest any
            set offer files
        case help
            test $subs = 1; and set offer commands
        case normal dashdash
            if test $mode = normal -a $subs = 1
                set offer commands
            else if test "$slot" = v
                set offer values
            else if contains -- "$slot" f m t
                set offer files
            end
    end
    set -l options 0
    test $mode = normal; and set options 1
    set -g __tavro_cache $cache
    set -g __tavro_last $node $offer $options $given
    printf '%s\n' $__tavro_last
end

# One word as fish reads it: an operator of a redirection ("2>", ">>", "&>", "<"), or
# plain characters, escapes, quoted text and command substitutions (nested, quotes and
# all) up to a blank or a redirection. Possessive: a long word is read once.
set -g __tavro_token '\\d*(?:&>|[<>])[<>]?\\??&?|(?:[^\\s\'"\\\\()<>]++|\\\\[\\s\\S]?|\'(?:[^\'\\\\]++|\\\\[\\s\\S])*+\'?|"(?:[^"\\\\]++|\\\\[\\s\\S])*+"?|(?&p))++(?(DEFINE)(?<p>\\((?:[^()\'"\\\\]++|\\\\[\\s\\S]|\'(?:[^\'\\\\]++|\\\\[\\s\\S])*+\'?|"(?:[^"\\\\]++|\\\\[\\s\\S])*+"?|(?&p))*+\\)?))'

# The words of an expansion that fish performs when the line runs: a variable or a
# command substitution outside quotes ("$N", "(cat n)"), or one between double quotes
# ("$N", "$(cat n)"). Between single quotes, escaped, or "(...)" between double quotes,
# "$" and "(" are plain text.
set -g __tavro_expansion '^(?:[^\\\\\'"$(]++|\\\\[\\s\\S]|\'(?:[^\'\\\\]++|\\\\[\\s\\S])*+\'?|"(?:[^"\\\\$]++|\\\\[\\s\\S])*+"?)*+[$(]'

function __tavro_words --description 'The words before the cursor as the program gets them, without redirections, each after 1 when it holds an expansion, else 0'
    # fish gives the words unquoted, and without the operator of a redirection but with
    # its target (">out" gives "out"): the operators are found in the text as typed, and
    # the word after each is left out. Text read otherwise than fish reads it is taken
    # as fish gives it.
    set -l words (commandline -opc)
    set -l raw (string match -ra -- $__tavro_token (string join \n -- (commandline -cp)))
    set -l current (commandline -ct)
    test -n "$current"; and set -e raw[-1]
    set -l kept
    set -l i 0
    set -l target 0
    for r in $raw
        if string match -qr -- '^\\d*(?:&>|[<>])' $r
            set target 1
            continue
        end
        set i (math $i + 1)
        if test $target = 0
            string match -qr -- $__tavro_expansion $r; and set -a kept 1$words[$i]; or set -a kept 0$words[$i]
        end
        set target 0
    end
    if test $i = (count $words)
        printf '%s\n' $kept
    else
        for w in $words
            string match -qr -- '[$(]' $w; and echo 1$w; or echo 0$w
        end
    end
end

function __tavro_offers --description 'True when the typed words leave tavro at node $argv[1] where a plain word may be $argv[2]'
    set -l s (__tavro_state)
    test "$s[1]" = $argv[1] -a "$s[2]" = $argv[2]
end

function __tavro_takes --description 'True when the typed words leave tavro at node $argv[1] where options apply, and the word at the cursor starts with a dash'
    set -l s (__tavro_state)
    test "$s[1]" = $argv[1] -a "$s[3]" = 1
    and string match -q -- '-*' (commandline -ct | string unescape)
end

function __tavro_unused --description 'True when argument $argv[1] was not given yet'
    set -l s (__tavro_state)
    not contains -- $argv[1] $s[4..-1]
end

function __tavro_files --description 'True when a file name may stand at the cursor'
    set -l s (__tavro_state)
    test "$s[2]" = files
end

function __tavro_next --description 'The node, sub-command flag and slots that word $argv[2] leads to from node $argv[1]'
    switch "$argv[1]:$argv[2]"
@@NEXT_CASES@@
    end
end

function __tavro_value --description 'True when word $argv[2] is one of the fixed values of node $argv[1]'
    switch "$argv[1]:$argv[2]"
@@VALUE_CASES@@
    end
    return 1
end

function __tavro_number --description 'True when $argv[2] is a number the parser accepts for an option form of digit $argv[1]'
    # Digits after an optional sign, and no more than the bound once the leading zeros are
    # gone. The bound is compared as text (by length, then digit by digit), not as a
    # number: arithmetic would overflow.
    set -l v "$argv[2]"
    set -l max
    set -l neg
    switch $argv[1]
@@NUMBER_CASES@@
    end
    switch $v
        case '+*'
            set v (string sub -s 2 -- $v)
        case '-*'
            test -n "$neg"; or return 1
            set v (string sub -s 2 -- $v)
            set max $neg
    end
    test -n "$v"; and not string match -qr -- '[^0-9]' $v; or return 1
    set v (string replace -r -- '^0+' '' $v)
    set -l length (string length -- "$v")
    test $length -lt (string length -- $max); and return 0
    test $length -gt (string length -- $max); and return 1
    for i in (seq $length)
        set -l a (string sub -s $i -l 1 -- $v)
        set -l b (string sub -s $i -l 1 -- $max)
        test $a = $b; and continue
        test $a -lt $b
        return
    end
end

function __tavro_option --description 'What option form $argv[2] does at node $argv[1] (0 a flag, 1 it takes a value, 2 it ends the parse, 3 it takes a signed number, 4 an unsigned one), the argument it sets and those it rules out'
    switch "$argv[1]:$argv[2]"
@@OPTION_CASES@@
    end
end

complete -c tavro -n 'not __tavro_files' -f
@@COMPLETES@@
