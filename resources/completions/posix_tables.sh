# The option word $w at $node: records its argument, sets skip when the next word is
# its value (to the digit of its form), and changes mode where the parser stops or
# refuses.
_tavro_option_word() {
    local j
    if [[ $w == --* ]]; then
        if ! _tavro_option "$node" "${w%%=*}"; then
            # An unknown option starts a trailing list that has not started yet.
            [[ $slots == *t* ]] && mode=rest || mode=dead
        elif [[ $t == 2 ]]; then
            [[ $w == *=* ]] && mode=dead || mode=any
        elif ! _tavro_record || [[ $t == 0 && $w == *=* ]]; then
            mode=dead
        elif [[ $t == [13] && $w != *=* ]]; then
            skip=$t
        fi
        return 0
    fi
    # A cluster of short forms: flags, then at most one option whose value is the
    # rest of the word or the next word.
    for (( j = 1; j < ${#w}; j++ )); do
        if ! _tavro_option "$node" "-${w:$j:1}"; then
            (( j == 1 )) && [[ $slots == *t* ]] && mode=rest || mode=dead
            return 0
        fi
        if [[ $t == 2 ]]; then
            [[ ${w:$((j + 1)):1} == = ]] && mode=dead || mode=any
            return 0
        fi
        if ! _tavro_record || [[ $t == 0 && ${w:$((j + 1)):1} == = ]]; then
            mode=dead
            return 0
        fi
        if [[ $t == [13] ]]; then
            (( j + 1 == ${#w} )) && skip=$t
            return 0
        fi
    done
}

# Records the argument $k as given, and the arguments $b it rules out; fails when $k
# was given or ruled out before.
_tavro_record() {
    [[ -n $k && $given == *" $k "* ]] && return 1
    given+="${k:+$k }${b:+$b }"
}

# Succeeds when $w is one of the fixed values of node $node.
_tavro_value() {
    case "$node:$w" in
@@VALUE_CASES@@
    esac
    return 1
}

# Moves $node to its sub-command $w, if $w names one.
_tavro_next() {
    case "$node:$w" in
@@NEXT_CASES@@
        *) return 1 ;;
    esac
    npos=0
}

# Sets t to what option form $2 does at node $1 (0 a flag, 1 it takes a value, 2 it
# ends the parse, 3 it takes a number), k to the argument it sets (empty: nothing to
# record) and b to the arguments it rules out; fails when node $1 does not accept the
# form.
_tavro_option() {
    b=
    case "$1:$2" in
@@OPTION_CASES@@
        *) return 1 ;;
    esac
}
