# bash completion for tavro
_tavro() {
    local node=tavro subs=1 slots= npos=0 mode=normal given=' ' skip=0 w k t b cur
    local -a words=()
    COMPREPLY=()
    # bash also splits the words it passes at ":" and "=" ("nginx:1.27" arrives as
    # three): read the line up to the cursor again, split as the shell splits it.
    _tavro_words "${COMP_LINE:0:COMP_POINT}"
    local -a typed=("${words[@]:1}")
@@POSIX_WALK@@
    # At "--name=value" bash completes the text after the "=": the option's value.
    if (( ! skip )) && [[ $mode == normal && $cur == -?*=* ]]; then
        w=${cur%%=*}
        _tavro_option_word
        (( skip )) || mode=normal
    fi
    case $skip in
        1) mode=value ;;
        [34]) mode=number ;;
    esac
    local commands= values= offered= j
    local -a options=() keys=()
    case "$node" in
@@NODES@@
    esac
    case $mode in
        value|rest|any)
            # Any word is accepted: the shell's default completion (file names).
            return 0
            ;;
        help)
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            ;;
        normal|dashdash)
            if [[ $mode == normal && $cur == -* ]]; then
                for (( j = 0; j < ${#options[@]}; j++ )); do
                    [[ -n ${keys[j]} && $given == *" ${keys[j]} "* ]] ||
                        offered+=" ${options[j]}"
                done
                COMPREPLY=($(compgen -W "$offered" -- "$cur"))
                # Another word with a dash would start the trailing list.
                [[ $slots == *t* ]] && return 0
            elif [[ $mode == normal ]] && (( subs )); then
                COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            elif [[ ${slots:$npos:1} == v ]]; then
                COMPREPLY=($(compgen -W "$values" -- "$cur"))
            elif [[ ${slots:$npos:1} == [fmt] ]]; then
                return 0
            fi
            ;;
    esac
    # The parser accepts nothing else here, so no file names either.
    compopt +o default +o bashdefault 2>/dev/null
    return 0
}

# Splits the text $1 into words as the shell does (at blanks outside quotes, with the
# quotes and backslashes removed): "words" gets the whole words, "cur" the word the
# text ends in (empty after a blank).
_tavro_words() {
    local line=$1 c q= started=0 i
    words=() cur=
    for (( i = 0; i < ${#line}; i++ )); do
        c=${line:i:1}
        if [[ $q == \' ]]; then
            [[ $c == \' ]] && q= || cur+=$c
        elif [[ $q == \" ]]; then
            if [[ $c == \" ]]; then
                q=
            elif [[ $c == \\ && ${line:i+1:1} == [\"\\\$\`] ]]; then
                (( i += 1 ))
                cur+=${line:i:1}
            else
                cur+=$c
            fi
        elif [[ $c == [$' \t\n'] ]]; then
            (( started )) && words+=("$cur")
            cur= started=0
        else
            started=1
            if [[ $c == [\'\"] ]]; then
                q=$c
            elif [[ $c == \\ ]]; then
                (( i += 1 ))
                cur+=${line:i:1}
            else
                cur+=$c
            fi
        fi
    done
}

@@POSIX_TABLES@@

complete -F _tavro -o bashdefault -o default tavro
