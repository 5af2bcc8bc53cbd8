# The option word $w at $node: records its argument, sets skip when the next word is
# its value (to the digit of its form), and changes mode where the parser stops or
# refuses.
_tavro_option_word() {
    local j v
    if [[ $w == --* ]]; then
        if ! _tavro_option "$node" "${w%%=*}"; then
            # An unknown option starts a trailing list that has not started yet.
            [[ $slots == *t* ]] && mode=rest || mode=dead
        elif [[ $t == 2 ]]; then
            [[ $w == *=* ]] && mode=dead || mode=any
        elif ! _tavro_record || [[ $t == 0 && $w == *=* ]]; then
            mode=dead
        elif [[ $t == [134] && $w != *=* ]]; then
            skip=$t
        elif [[ $t == [34] ]] && ! _tavro_number $t "${w#*=}"; then
            mode=dead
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
        if [[ $t == [134] ]]; then
            if (( j + 1 == ${#w} )); then
                skip=$t
            elif [[ $t == [34] ]]; then
                v=${w:$((j + 1))}
                _tavro_number $t "${v#=}" || mode=dead
            fi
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

# Succeeds when $w is one of the fixed values of node $node, or word $i holds an
# expansion ("$S", "$(cat f)", a backquote): the shell expands it only when the line
# runs. Quoted or escaped, "$" and "`" are plain text.
_tavro_value() {
    _tavro_expanded && return 0
    case "$node:$w" in
@@VALUE_CASES@@
    esac
    return 1
}

# Succeeds when $2 is a number the parser accepts for an option form of digit $1: digits
# after an optional sign, and no more than the bound once the leading zeros are gone. The
# bound is compared as text (by length, then digit by digit): shell arithmetic overflows.
# Word $i holding an expansion is accepted, as by _tavro_value.
_tavro_number() {
    local v=$2 max neg
    _tavro_expanded && return 0
    case $1 in
@@NUMBER_CASES@@
    esac
    case $v in
        +*) v=${v#+} ;;
        -*) [[ -n $neg ]] || return 1; v=${v#-} max=$neg ;;
    esac
    [[ -n $v && $v != *[!0123456789]* ]] || return 1
    v=${v#"${v%%[!0]*}"}
    (( ${#v} < ${#max} )) || [[ ${#v} == "${#max}" && ! $v > $max ]]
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
# ends the parse, 3 it takes a signed number, 4 an unsigned one), k to the argument it
# sets (empty: nothing to record) and b to the arguments it rules out; fails when node
# $1 does not accept the form.
_tavro_option() {
    b=
    case "$1:$2" in
@@OPTION_CASES@@
        *) return 1 ;;
    esac
}
