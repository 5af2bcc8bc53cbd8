# elvish completion for tavro
use re
use str

set edit:completion:arg-completer[tavro] = {|@words|
    fn cand {|text desc|
        if (eq $desc '') {
            edit:complex-candidate $text
        } else {
            edit:complex-candidate $text &display=$text' ('$desc')'
        }
    }
    var next = [
@@NEXT@@
    ]
    # The nodes whose plain words name a sub-command, and the positionals of the others.
    var subs = [
@@SUBS@@
    ]
    var slots = [
@@SLOTS@@
    ]
    # What an option form does at a node (0 a flag, 1 it takes a value, 2 it ends the
    # parse, 3 it takes a signed number, 4 an unsigned one), the argument it sets (empty:
    # nothing to record) and those it rules out.
    var options = [
@@OPTIONS@@
    ]
    # The largest number of each kind, and the largest after "-" ('': none is accepted).
    var numbers = [
@@NUMBERS@@
    ]
    var commands = [
@@COMMANDS@@
    ]
    var values = [
@@VALUES@@
    ]
    var node-options = [
@@NODE_OPTIONS@@
    ]
    # mode: normal; dashdash after a bare "--"; help after the help command; rest once a
    # list that takes every remaining word has started; any once help or version ended
    # the parse; dead once the parser refuses the line; value on an option's value,
    # number when that value is a number.
    var node = tavro
    var mode = normal
    var npos = (num 0)
    var given = [&]
    # The digit of the option whose value is the next word, else ''.
    var skip = ''
    fn node-slots {
        if (has-key $slots $node) { put $slots[$node] } else { put '' }
    }
    fn next-slot {
        var s = (node-slots)
        if (< $npos (count $s)) { put $s[$npos] } else { put '' }
    }
    # Records the argument of option entry $o as given, and those it rules out; false
    # when it was given or ruled out before.
    fn record {|o|
        var k = $o[1]
        if (and (not-eq $k '') (has-key $given $k)) {
            put $false
        } else {
            if (not-eq $k '') { set given[$k] = $true }
            for b $o[2..] { set given[$b] = $true }
            put $true
        }
    }
    # Whether $v is a number the parser accepts for an option form of digit $d: digits
    # after an optional sign, and no more than the bound once the leading zeros are gone.
    # The bound is compared as text (by length, then digit by digit). The editor passes
    # each word as its value, a "$" or "(" in it plain text: it leaves out a word that
    # holds a variable or an output capture, which it cannot know before the line runs.
    fn number {|d v|
        var max neg = (all $numbers[$d])
        if (str:has-prefix $v +) {
            set v = $v[1..]
        } elif (str:has-prefix $v -) {
            if (eq $neg '') { put $false; return }
            set v max = $v[1..] $neg
        }
        if (or (eq $v '') (not-eq (str:trim-left $v 0123456789) '')) { put $false; return }
        set v = (str:trim-left $v 0)
        put (or (< (count $v) (count $max)) (and (== (count $v) (count $max)) (<=s $v $max)))
    }
    # An unknown option starts a trailing list that has not started yet.
    fn unknown {
        if (str:contains (node-slots) t) { set mode = rest } else { set mode = dead }
    }
    fn option-word {|w|
        if (str:has-prefix $w --) {
            var form = (str:split &max=2 = $w | take 1)
            var has-eq = (str:contains $w =)
            if (not (has-key $options $node':'$form)) {
                unknown
                return
            }
            var o = $options[$node':'$form]
            if (eq $o[0] 2) {
                if $has-eq { set mode = dead } else { set mode = any }
            } elif (or (not (record $o)) (and (eq $o[0] 0) $has-eq)) {
                set mode = dead
            } elif (not $has-eq) {
                if (has-value [1 3 4] $o[0]) { set skip = $o[0] }
            } elif (has-value [3 4] $o[0]) {
                if (not (number $o[0] (str:split &max=2 = $w | drop 1))) { set mode = dead }
            }
            return
        }
        # A cluster of short forms: flags, then at most one option whose value is the
        # rest of the word or the next word.
        var cs = [(str:split '' $w)]
        for j [(range 1 (count $cs))] {
            var form = '-'$cs[$j]
            if (not (has-key $options $node':'$form)) {
                if (== $j 1) { unknown } else { set mode = dead }
                return
            }
            var after = ''
            if (< (+ $j 1) (count $cs)) { set after = $cs[(+ $j 1)] }
            var o = $options[$node':'$form]
            if (eq $o[0] 2) {
                if (eq $after =) { set mode = dead } else { set mode = any }
                return
            }
            if (or (not (record $o)) (and (eq $o[0] 0) (eq $after =))) {
                set mode = dead
                return
            }
            if (has-value [1 3 4] $o[0]) {
                if (eq $after '') {
                    set skip = $o[0]
                } elif (has-value [3 4] $o[0]) {
                    var v = (str:join '' $cs[(+ $j 1)..])
                    if (str:has-prefix $v =) { set v = $v[1..] }
                    if (not (number $o[0] $v)) { set mode = dead }
                }
                return
            }
        }
    }
    # The words after the cursor, as far as they are plain (nothing the editor would
    # read otherwise than the blanks between them): they count only for the options they
    # give, not offered again. The walk goes on through them from where the cursor left
    # it, and comes back there.
    var typed = [(all $words[1..-1])]
    var stop = (count $typed)
    var before after = $edit:current-command[..$edit:-dot] $edit:current-command[$edit:-dot..]
    # Only where the editor's line ends at the cursor in the word being completed.
    if (and (not-eq $after '') (str:has-suffix $before $words[-1]) (or (not-eq $words[-1] '') (re:match '\s$' $before))) {
        var later = [(re:split '[ \t]+' $after)]
        # The rest of the word at the cursor.
        if (and (not-eq $words[-1] '') (re:match '^\S' $after)) { set later = $later[1..] }
        for l $later {
            if (eq $l '') { continue }
            if (not (re:match '^[-A-Za-z0-9_=.,/:@%+]+$' $l)) { break }
            set typed = [(all $typed) $l]
        }
    }
    var back = $nil
    for i [(range (count $typed))] {
        var w = $typed[$i]
        if (== $i $stop) {
            if (or (not-eq $mode normal) (not-eq $skip '')) { break }
            set back = [$node $npos]
        }
        if (not-eq $skip '') {
            # A value in a word of its own may not look like an option, and a number must
            # be one the parser accepts.
            if (and (str:has-prefix $w -) (> (count $w) 1)) {
                set mode = dead
            } elif (and (not-eq $skip 1) (not (number $skip $w))) {
                set mode = dead
            }
            set skip = ''
            continue
        }
        if (eq $mode normal) {
            if (eq $w --) {
                set mode = dashdash
                continue
            }
            if (and (str:has-prefix $w -) (> (count $w) 1)) {
                option-word $w
                continue
            }
            if (has-key $subs $node) {
                if (has-key $next $node':'$w) {
                    set node = $next[$node':'$w]
                    set npos = (num 0)
                } elif (eq $w help) {
                    set mode = help
                } else {
                    set mode = dead
                }
                continue
            }
        } elif (eq $mode help) {
            if (has-key $next $node':'$w) {
                set node = $next[$node':'$w]
            } elif (and (eq $w help) (has-key $subs $node)) {
                set mode = any
            } else {
                set mode = dead
            }
            continue
        } elif (not-eq $mode dashdash) {
            break
        }
        # A positional word fills the next slot; a fixed value must be one of the node's.
        var slot = (next-slot)
        if (eq $slot v) {
            if (not (has-value $values[$node] $w)) { set mode = dead }
            set npos = (+ $npos 1)
        } elif (eq $slot f) {
            set npos = (+ $npos 1)
        } elif (eq $slot t) {
            set mode = rest
        } elif (not-eq $slot m) {
            set mode = dead
        }
    }
    if (not-eq $back $nil) {
        set node npos = (all $back)
        set mode skip = normal ''
    }
    # At "--name=value" the value is completed (mode: joined), the text before it kept.
    var last = $words[-1]
    var name value = '' ''
    if (and (eq $mode normal) (eq $skip '') (str:has-prefix $last -) (str:contains $last =)) {
        set name value = (str:split &max=2 = $last)
        if (> (count $name) 1) {
            option-word $name
            if (eq $skip 1) {
                set mode skip = joined ''
            } elif (eq $skip '') {
                set mode = normal
            }
        }
    }
    if (eq $skip 1) {
        set mode = value
    } elif (has-value [3 4] $skip) {
        set mode = number
    }
    var slot = (next-slot)
    if (eq $mode joined) {
        for c [(edit:complete-filename $value)] {
            edit:complex-candidate &code-suffix=$c[code-suffix] $name'='$c[stem]
        }
    } elif (has-value [value rest any] $mode) {
        # Any word is accepted: file names.
        edit:complete-filename $words[-1]
    } elif (or (eq $mode help) (and (eq $mode normal) (has-key $subs $node))) {
        if (has-key $commands $node) {
            for c $commands[$node] { cand $c[0] $c[1] }
        }
    } elif (and (has-value [normal dashdash] $mode) (eq $slot v)) {
        for v $values[$node] { cand $v '' }
    } elif (and (has-value [normal dashdash] $mode) (has-value [f m t] $slot)) {
        edit:complete-filename $words[-1]
    }
    if (eq $mode normal) {
        for o $node-options[$node] {
            if (or (eq $o[1] '') (not (has-key $given $o[1]))) { cand $o[0] $o[2] }
        }
    }
}
