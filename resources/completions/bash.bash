# bash completion for tavro
_tavro() {
    local node=tavro subs=1 slots= npos=0 mode=normal given=' ' skip=0 w k t b cur redir
    local -a words=()
    COMPREPLY=()
    # bash also splits the words it passes at ":" and "=" ("nginx:1.27" arrives as
    # three): read the line up to the cursor again, split as the shell splits it.
    _tavro_words "${COMP_LINE:0:COMP_POINT}"
    # The target of a redirection: a file name.
    (( redir )) && return 0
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
            _tavro_reply "$commands" "$2"
            ;;
        normal|dashdash)
            if [[ $mode == normal && $cur == -* ]]; then
                for (( j = 0; j < ${#options[@]}; j++ )); do
                    [[ -n ${keys[j]} && $given == *" ${keys[j]} "* ]] ||
                        offered+=" ${options[j]}"
                done
                _tavro_reply "$offered" "$2"
                # Another word with a dash would start the trailing list.
                [[ $slots == *t* ]] && return 0
            elif [[ $mode == normal ]] && (( subs )); then
                _tavro_reply "$commands" "$2"
            elif [[ ${slots:$npos:1} == v ]]; then
                _tavro_reply "$values" "$2"
            elif [[ ${slots:$npos:1} == [fmt] ]]; then
                return 0
            fi
            ;;
    esac
    # The parser accepts nothing else here, so no file names either.
    compopt +o default +o bashdefault 2>/dev/null
    return 0
}

# Sets COMPREPLY to the words of $1 that start with the word at the cursor, $cur. bash
# replaces only the part of that word after the last of its COMP_WORDBREAKS characters
# outside quotes, the text $2 ("de" of "--de" where "-" was added there): the candidates
# lose the part that stays.
_tavro_reply() {
    local full=$cur cur words redir
    COMPREPLY=($(compgen -W "$1" -- "$full"))
    (( ${#COMPREPLY[@]} )) || return 0
    _tavro_words "$2"
    [[ $full == *"$cur" ]] || return 0
    full=${full%"$cur"}
    [[ -z $full ]] || COMPREPLY=("${COMPREPLY[@]#"$full"}")
}

# Splits the text $1 into words as the shell does: at blanks outside quotes and
# expansions, the quotes and backslashes removed. An expansion ("$N", "$(cat f)",
# "$((N+1))", "$'...'", backquotes, "<(...)") is kept as typed, blanks and all, so its
# word holds a "$", "`" or "(": the shell expands it only when the line runs. A
# redirection (">out", "2>/dev/null", "< in", "&>>log") and its target are left out.
# Sets "words" to the whole words, "cur" to the word the text ends in (empty after a
# blank) and "redir" to 1 when that word is the target of a redirection.
_tavro_words() {
    # Bytes, not characters: every mark looked for is ASCII.
    local LC_ALL=C IFS=$'\x1f' mark=$'\x1f' blank=$' \t\n'
    local text=$1 part c ctx= raw started=0 plain=1 target=0 op= esc=0 dollar=0
    local -a parts
    words=() cur= redir=0
    # Each mark becomes a part of its own, between two $mark (a character no word of
    # an option, number or command holds): the text is split once, with no loop over
    # its characters, which would cost the square of its length.
    text=${text//"$mark"/?}
    for c in ' ' $'\t' $'\n' \' \" \\ \$ \` \< \> \( \) { }; do
        text=${text//"$c"/"$mark$c$mark"}
    done
    local -
    set -f
    parts=($text)
    # ctx holds the open quotes and expansions, innermost last: ' " ` E ($'...')
    # ( ($(...), <(...), a group) { (${...}). Inside an expansion the text is kept as
    # typed (raw).
    for part in "${parts[@]}"; do
        [[ -n $part ]] || continue
        if (( esc )); then
            # The character after a backslash: 1 unquoted, 2 between double quotes,
            # 3 inside an expansion (kept as typed).
            c=${part:0:1} part=${part:1}
            case $esc$c in
                [12]$'\n') ;;
                1?) cur+=$c ;;
                2[\"\\\$\`]) cur+=$c ;;
                *) cur+=\\$c ;;
            esac
            esc=0
            [[ -n $part ]] || continue
        fi
        if [[ -n $op ]]; then
            # A redirection operator goes on (">>", "<<<", ">&2", ">|f") or is a
            # process substitution ("<(...)", a word).
            if [[ $part == [\<\>] ]]; then
                op+=$part
                continue
            elif [[ $part == \( && ${#op} == 1 ]]; then
                ctx=$part cur=$op$part started=1 plain=0 target=0 op=
                continue
            fi
            op=
            [[ $part == [\&\|]* ]] && part=${part:1}
            [[ -n $part ]] || continue
        fi
        if (( dollar )); then
            dollar=0
            case $ctx$part in
                *\( | *{)
                    ctx+=$part cur+=$part
                    continue
                    ;;
                *\"\') ;;
                *\')
                    ctx+=E cur+=$part
                    continue
                    ;;
            esac
        fi
        if [[ -z $ctx ]]; then
            case $part in
                [$blank])
                    if (( started )); then
                        (( target )) || words+=("$cur")
                        target=0
                    fi
                    cur= started=0 plain=1
                    ;;
                [\<\>])
                    # A redirection: a number or "&" right before it says what is
                    # redirected; any other word ends there.
                    if (( started )) && { (( ! plain )) || [[ $cur == *[!0-9]* && $cur != '&' ]]; }; then
                        (( target )) || words+=("$cur")
                    fi
                    cur= started=0 plain=1 target=1 op=$part
                    ;;
                \' | \") ctx=$part started=1 plain=0 ;;
                \\) esc=1 started=1 plain=0 ;;
                \$) cur+=$part dollar=1 started=1 plain=0 ;;
                \` | \() ctx=$part cur+=$part started=1 plain=0 ;;
                *) cur+=$part started=1 ;;
            esac
            continue
        fi
        raw=0
        [[ $ctx == *[\({\`E]* ]] && raw=1
        case ${ctx: -1}$part in
            \'\' | E\' | \"\" | \`\` | \(\) | {})
                ctx=${ctx%?}
                (( raw )) && cur+=$part
                ;;
            [E\`\({]\\ | \"\\) esc=$((raw ? 3 : 2)) ;;
            [\"\({]\$) cur+=$part dollar=1 ;;
            [\"\({]\` | \(\( | [\({][\'\"]) ctx+=$part cur+=$part ;;
            *) cur+=$part ;;
        esac
    done
    redir=$target
}

@@POSIX_TABLES@@

complete -F _tavro -o bashdefault -o default tavro
