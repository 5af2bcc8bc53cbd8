# bash completion for tavro
_tavro() {
    local node=tavro subs=1 slots= npos=0 mode=normal given=' ' skip=0 first=1 i w k t b
    local cur redir text=$COMP_LINE
    local -a typed=()
    COMPREPLY=()
    # The cursor is counted in characters, the rest in bytes: every mark the script
    # looks for is ASCII, and bytes cost less to read.
    (( COMP_POINT == ${#text} )) || text=${text:0:COMP_POINT}
    local LC_ALL=C
    # bash also splits the words it passes at ":" and "=" ("nginx:1.27" arrives as
    # three): read the line up to the cursor again, split as the shell splits it.
    _tavro_words
    # The target of a redirection: a file name.
    (( redir )) && return 0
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
    local full=$cur cur=$2 redir text=$2
    local -a typed
    COMPREPLY=($(compgen -W "$1" -- "$full"))
    (( ${#COMPREPLY[@]} )) || return 0
    # $2 is the text as typed: without its quotes and backslashes, if it has any.
    [[ $2 == *[\'\"\\]* ]] && _tavro_words
    [[ $full == *"$cur" ]] || return 0
    full=${full%"$cur"}
    [[ -z $full ]] || COMPREPLY=("${COMPREPLY[@]#"$full"}")
}

# Splits $text into words as the shell does: at blanks outside quotes and expansions,
# the quotes and backslashes removed. An expansion ("$N", "$(cat f)", "$((N+1))",
# "$'...'", backquotes, "<(...)") is kept as typed, blanks and all, so its word holds a
# "$", "`" or "(": the shell expands it only when the line runs. A redirection (">out",
# "2>/dev/null", "< in", "&>>log") and its target are left out. Sets "typed" to the
# whole words, "cur" to the word the text ends in (empty after a blank) and "redir" to
# 1 when that word is the target of a redirection. The text may be long (a certificate
# in a value): it is read in bytes (LC_ALL=C, set by the caller), passed by name, and
# touched as few times as can be, for every touch copies it.
_tavro_words() {
    local IFS=$'\x1f' mark=$'\x1f' blank=$' \t\n' others=$'[\\$`<>(){}]'
    local part c ctx= raw started=0 plain=1 target=0 op= esc=0 dollar=0 n j k count
    local -a quoted parts ws
    typed=() cur= redir=0
    # Each mark becomes a part of its own, between two $mark (a character no word of
    # an option, number or command holds), and the text between marks a part too: the
    # text is split with a pass over it per mark, and its plain parts into words by the
    # shell itself. A loop over its characters would cost the square of its length.
    # Quotes first: the text between them, a long value most often, is marked further
    # only when it holds another mark.
    [[ $text =~ $mark ]] && text=${text//"$mark"/?}
    n=${#text}
    text=${text//\'/"$mark'$mark"}
    text=${text//\"/"$mark\"$mark"}
    local -
    set -f
    if (( ${#text} > n )); then
        quoted=($text)
    else
        quoted[0]=$text
    fi
    # ctx holds the open quotes and expansions, innermost last: ' " ` E ($'...')
    # ( ($(...), <(...), a group) { (${...}). Inside an expansion the text is kept as
    # typed (raw). A long string costs at each copy, even into an array: parts are
    # taken one at a time, and stored by index.
    for (( j = 0, k = 0, count = 0; j < ${#quoted[@]} || k < count; )); do
        if (( k < count )); then
            part=${parts[k++]}
        else
            part=${quoted[j++]}
            if [[ $part =~ $others ]]; then
                for c in \\ \$ \` \< \> \( \) { }; do
                    part=${part//"$c"/"$mark$c$mark"}
                done
                parts=($part)
                count=${#parts[@]} k=0
                continue
            fi
        fi
        (( ${#part} )) || continue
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
            (( ${#part} )) || continue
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
            (( ${#part} )) || continue
        fi
        if (( dollar )); then
            dollar=0
            if [[ $part == [\({] ]]; then
                ctx+=$part cur+=$part
                continue
            elif [[ $part == \' && $ctx != *\" ]]; then
                ctx+=E cur+=$part
                continue
            fi
        fi
        if (( ${#part} > 1 )) || [[ $part != [\'\"\\\$\`\<\>\(\)\{\}] ]]; then
            # Text without marks: inside quotes or an expansion, part of the word.
            if [[ -n $ctx ]]; then
                cur+=$part
                continue
            fi
            # Unquoted, words end at its blanks.
            [[ ${part:0:1} == [$blank] ]] && _tavro_word_end
            IFS=$blank
            ws=($part)
            IFS=$mark
            n=${#ws[@]}
            (( n )) || continue
            cur+=${ws[0]} started=1
            if (( n > 1 )); then
                _tavro_word_end
                typed+=("${ws[@]:1:n-2}")
                cur=${ws[n-1]} started=1
            fi
            [[ ${part: -1} == [$blank] ]] && _tavro_word_end
            continue
        fi
        if [[ -z $ctx ]]; then
            case $part in
                [\<\>])
                    # A redirection: a number or "&" right before it says what is
                    # redirected; any other word ends there.
                    if (( started )) && { (( ! plain )) || [[ $cur == *[!0-9]* && $cur != '&' ]]; }; then
                        (( target )) || typed[${#typed[@]}]=$cur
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

# The word being read by _tavro_words is whole: kept, unless it is the target of a
# redirection.
_tavro_word_end() {
    if (( started )); then
        (( target )) || typed[${#typed[@]}]=$cur
        target=0
    fi
    cur= started=0 plain=1
}

@@POSIX_TABLES@@

complete -F _tavro -o bashdefault -o default tavro
