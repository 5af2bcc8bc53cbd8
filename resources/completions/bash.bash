# bash completion for tavro
_tavro() {
    local node=tavro subs=1 slots= npos=0 mode=normal given=' ' skip=0 first=1 i w k t b
    local cur redir open rlq expanded stop text=$COMP_LINE after=
    local -a typed=()
    COMPREPLY=()
    # The cursor is counted in characters, the rest in bytes: every mark the script
    # looks for is ASCII, and bytes cost less to read.
    if (( COMP_POINT < ${#text} )); then
        after=${text:COMP_POINT}
        text=${text:0:COMP_POINT}
    fi
    local LC_ALL=C
    # bash also splits the words it passes at ":" and "=" ("nginx:1.27" arrives as
    # three): read the line up to the cursor again, split as the shell splits it.
    _tavro_words
    # The target of a redirection: a file name.
    (( redir )) && return 0
    stop=${#typed[@]}
    # The words after the cursor, when it stands outside quotes and expansions; the
    # first is the rest of the word at the cursor when no blank stands between.
    if [[ -n $after && -z $open ]]; then
        local -a later=()
        local later_expanded=
        [[ -n $text && ${text: -1} != [[:space:]] && ${after:0:1} != [[:space:]] ]]
        _tavro_after $((!$?))
        typed+=("${later[@]}")
        expanded+=$later_expanded
    fi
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

# Sets "later" to the words after the cursor ($after, read as _tavro_words reads the
# line), less the first $1, and "later_expanded" to the indexes of those that hold an
# expansion, as they will stand in "typed" from index $stop on.
_tavro_after() {
    local -a typed=()
    local IFS=$' \t\n' text=$after cur redir open rlq expanded e
    _tavro_words
    [[ -n $cur ]] && typed+=("$cur")
    for e in $expanded; do
        (( e >= $1 )) && later_expanded+="$((stop + e - $1)) "
    done
    later=("${typed[@]:$1}")
}

# Sets COMPREPLY to the words of $1 that start with the word at the cursor, $cur. bash
# replaces only the part of that word after the last of its COMP_WORDBREAKS characters
# outside quotes, the text $2 ("de" of "--de" where "-" was added there): the candidates
# lose the part that stays. Nothing is offered where bash's $2 is more than the end of
# that word (after "$'a\\'" bash takes the blank that follows for a quoted one): bash
# would replace all of it. Nor where readline, which knows only quotes and backslashes,
# sees a quote open that is not ("$'a\'b'"), or none where one is: it would close it
# after the candidate.
_tavro_reply() {
    local q=${open%\\}
    q=${q: -1}
    [[ $q == E ]] && q=\'
    [[ $q == [\'\"] ]] || q=
    [[ $rlq == "$q" ]] || return 0
    local full=$cur cur=$2 redir open rlq expanded text=$2
    local -a typed
    COMPREPLY=($(compgen -W "$1" -- "$full"))
    (( ${#COMPREPLY[@]} )) || return 0
    # $2 is the text as typed: without its quotes and backslashes, if it has any.
    [[ $2 == *[\'\"\\[:space:]]* ]] && _tavro_words
    if (( ${#typed[@]} )) || [[ $full != *"$cur" ]]; then
        COMPREPLY=()
        return 0
    fi
    full=${full%"$cur"}
    [[ -z $full ]] || COMPREPLY=("${COMPREPLY[@]#"$full"}")
}

# Splits $text into words as the shell does: at blanks outside quotes and expansions,
# the quotes and backslashes removed. An expansion ("$N", "$(cat f)", "$((N+1))",
# "$'...'", backquotes, "<(...)") is kept as typed, blanks and all, and the index of its
# word is listed in "expanded" (" 2 5 "): the shell expands it only when the line runs.
# Quoted or escaped, "$", "`" and "(" are plain text. A redirection (">out",
# "2>/dev/null", "< in", "&>>log") and its target are left out. Sets "typed" to the whole
# words, "cur" to the word the text ends in (empty after a blank), "redir" to 1 when that
# word is the target of a redirection, "open" to the quotes and expansions open where the
# text ends, innermost last (' " ` E for $'...', ( for $(...), <(...) or a group, { for
# ${...}; \ when it ends in an escape), and "rlq" to the quote that readline finds open
# there: it reads only quotes and backslashes.
#
# The text may be long (a certificate or a JSON document in a value). It is read in
# bytes (LC_ALL=C, set by the caller) by the shell's own passes over it, never a
# character at a time (that costs the square of the length), and each pass over a long
# text counts: bash matches glob patterns there slowly, some in the square of the
# length, so a long text is searched only with regular expressions and replaced in only
# with literal strings. The text is read up to the next mark that counts where it stands
# (between single quotes, only the closing one), and the text between two marks taken
# whole. Each such read costs the length of the rest: a long rest with many marks is cut
# at all of them in one pass instead, each mark then made a part of its own between two
# $mark (a character no word of an option, number or command holds). Backslashes are no
# such marks: at the first one outside single quotes, each escape of the text up to the
# next single quote becomes one code (_tavro_code), made text again where it is read.
_tavro_words() {
    local IFS=$'\x1f' mark=$'\x1f' blank=$' \t\n' s=$text part c ctx= started=0 plain=1
    local target=0 op= esc=0 dollar=0 xp=0 odd=0 coded=0 raw n j=0 k=0 m u next=
    local a_code=$'[\x10-\x1c]'
    local -a parts=() ws
    typed=() cur= redir=0 expanded=' ' open= rlq=
    local -
    set -f
    while :; do
        if [[ -n $next ]]; then
            part=$next next=
            if [[ $part == \\ && ${ctx: -1} != \' && ${s:0:1} == [!\'] ]]; then
                # Escapes, up to the next single quote, each made one code.
                s=\\$s
                _tavro_code
                continue
            fi
        elif (( j < ${#parts[@]} )); then
            part=${parts[j++]}
        elif (( ${#s} )); then
            if (( ++k > 8 && ${#s} > 1024 )); then
                [[ $s == *$mark* ]] && s=${s//"$mark"/?}
                for c in \' \" \\ \$ \` \< \> \( \) { }; do
                    s=${s//"$c"/"$mark$c$mark"}
                done
                parts=($s)
                j=0 s=
                continue
            fi
            case ${ctx: -1} in
                '') m="^[^'\"\$\`\\()<>]*" ;;
                \') m="^[^']*" ;;
                \") m="^[^\"\$\`\\]*" ;;
                E) m="^[^'\\]*" ;;
                \`) m="^[^\`\\]*" ;;
                \() m="^[^'\"\$\`\\()]*" ;;
                {) m="^[^'\"\$\`\\}]*" ;;
            esac
            [[ $s =~ $m ]]
            n=${#BASH_REMATCH}
            if (( n == ${#s} )); then
                part=$s s=
            else
                # The text up to the mark, then the mark.
                part=$BASH_REMATCH next=${s:n:1} s=${s:n+1}
            fi
        else
            break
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
                ctx=$part cur=$op$part started=1 plain=0 target=0 op= xp=1 odd=1
                continue
            fi
            op=
            [[ ${part:0:1} == [\&\|] ]] && part=${part:1}
            (( ${#part} )) || continue
        fi
        if (( dollar )); then
            # What follows a "$" says whether the shell expands it.
            dollar=0
            c=${part:0:1}
            case $c in
                [\({])
                    xp=1 odd=1 ctx+=$c cur+=$c
                    if (( ${#part} > 1 )); then
                        # The rest is read where the expansion stands.
                        (( j < ${#parts[@]} )) || s=${part:1}$next$s next=
                    fi
                    continue
                    ;;
                \') [[ ${ctx: -1} != \" ]] && { ctx+=E cur+=$part xp=1 odd=1; continue; } ;;
                \") [[ -z $ctx ]] && xp=1 ;;
                \$) xp=1 cur+=$part; continue ;;
                [[:alnum:]_@*#?!\[-]) xp=1 ;;
            esac
        fi
        if (( ${#part} > 1 )) || [[ $part != [\'\"\\\$\`\<\>\(\)\{\}] ]]; then
            # Text without marks: inside quotes or an expansion, part of the word.
            if [[ -n $ctx ]]; then
                if (( coded )) && [[ ${ctx: -1} != \' && $part =~ $a_code ]]; then
                    u=$part
                    if [[ $ctx == *[\({\`E]* ]]; then
                        _tavro_unescape R
                    else
                        _tavro_unescape D
                    fi
                    part=$u
                fi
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
            m=0
            if (( coded )) && [[ $part =~ $a_code ]]; then
                for (( k = 0; k < n; k++ )); do
                    u=${ws[k]}
                    [[ $u =~ $a_code ]] || continue
                    _tavro_unescape U
                    ws[k]=$u
                    (( k == n - 1 )) && m=1
                done
            fi
            cur+=${ws[0]} started=1
            if (( n > 1 )); then
                _tavro_word_end
                typed+=("${ws[@]:1:n-2}")
                cur=${ws[n-1]} started=1
            fi
            (( m )) && plain=0
            [[ ${part: -1} == [$blank] ]] && _tavro_word_end
            continue
        fi
        if [[ -z $ctx ]]; then
            case $part in
                [\<\>])
                    # A redirection: a number or "&" right before it says what is
                    # redirected; any other word ends there.
                    if (( started )) && { (( ! plain )) || [[ $cur == *[!0-9]* && $cur != '&' ]]; }; then
                        (( target )) || _tavro_keep
                    fi
                    cur= started=0 plain=1 target=1 op=$part xp=0
                    ;;
                \' | \") ctx=$part started=1 plain=0 ;;
                \\) esc=1 started=1 plain=0 ;;
                \$) cur+=$part dollar=1 started=1 plain=0 ;;
                \`) ctx=$part cur+=$part started=1 plain=0 xp=1 odd=1 ;;
                \() ctx=$part cur+=$part started=1 plain=0 odd=1 ;;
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
            [\"\({]\`) ctx+=$part cur+=$part xp=1 odd=1 ;;
            \(\( | [\({][\'\"]) ctx+=$part cur+=$part ;;
            *) cur+=$part ;;
        esac
    done
    redir=$target
    open=$ctx
    (( esc )) && open+=\\
    if (( odd )); then
        _tavro_readline
    else
        rlq=${ctx: -1}
    fi
}

# Makes each escape of $s, up to its next single quote, one code (0x10 to 0x1c) for
# _tavro_words: the text it stands for depends on where it stands, and the text is
# then read up to its other marks only. Codes typed in the rest of the text become "?"
# the first time. A backslash that ends that text escapes the single quote that
# follows: it stays.
_tavro_code() {
    local to_quote="^[^']*" rest
    if (( ! coded )); then
        [[ $s =~ $a_code ]] && s=${s//[$'\x10'-$'\x1c']/?}
        coded=1
    fi
    [[ $s =~ $to_quote ]]
    rest=${s:${#BASH_REMATCH}}
    s=$BASH_REMATCH
    s=${s//"\\\\"/$'\x10'}
    s=${s//"\\\""/$'\x11'}
    s=${s//"\\\$"/$'\x12'}
    s=${s//"\\\`"/$'\x13'}
    s=${s//"\\"$'\n'/$'\x14'}
    s=${s//"\\ "/$'\x15'}
    s=${s//"\\"$'\t'/$'\x16'}
    s=${s//"\\("/$'\x17'}
    s=${s//"\\)"/$'\x18'}
    s=${s//"\\<"/$'\x19'}
    s=${s//"\\>"/$'\x1a'}
    s=${s//"\\}"/$'\x1c'}
    if [[ ${s: -1} == \\ ]]; then
        s=${s%?}
        s=${s//"\\"/$'\x1b'}\\$rest
    else
        s=${s//"\\"/$'\x1b'}$rest
    fi
}

# The codes of $u made text again (for _tavro_words): $1 is U outside quotes (the
# escaped character alone), D between double quotes (the backslash stays but before \ "
# $ ` and a newline), R inside an expansion (as typed).
_tavro_unescape() {
    case $1 in
        U)
            u=${u//$'\x10'/'\'} u=${u//$'\x11'/'"'} u=${u//$'\x12'/'$'} u=${u//$'\x13'/'`'}
            u=${u//$'\x14'/} u=${u//$'\x15'/' '} u=${u//$'\x16'/$'\t'} u=${u//$'\x17'/'('}
            u=${u//$'\x18'/')'} u=${u//$'\x19'/'<'} u=${u//$'\x1a'/'>'} u=${u//$'\x1c'/'}'}
            u=${u//$'\x1b'/}
            return 0
            ;;
        D)
            u=${u//$'\x10'/'\'} u=${u//$'\x11'/'"'} u=${u//$'\x12'/'$'} u=${u//$'\x13'/'`'}
            u=${u//$'\x14'/}
            ;;
        R)
            u=${u//$'\x10'/'\\'} u=${u//$'\x11'/'\"'} u=${u//$'\x12'/'\$'}
            u=${u//$'\x13'/'\`'} u=${u//$'\x14'/$'\\\n'}
            ;;
    esac
    u=${u//$'\x15'/'\ '} u=${u//$'\x16'/$'\\\t'} u=${u//$'\x17'/'\('} u=${u//$'\x18'/'\)'}
    u=${u//$'\x19'/'\<'} u=${u//$'\x1a'/'\>'} u=${u//$'\x1c'/'\}'} u=${u//$'\x1b'/'\'}
}

# The word being read by _tavro_words is whole: kept, unless it is the target of a
# redirection.
_tavro_word_end() {
    if (( started )); then
        (( target )) || _tavro_keep
        target=0
    fi
    cur= started=0 plain=1 xp=0
}

# Succeeds when word $i of "typed" holds an expansion.
_tavro_expanded() {
    [[ $expanded == *" $i "* ]]
}

# Adds the word being read by _tavro_words to "typed", and its index to "expanded" when
# it holds an expansion.
_tavro_keep() {
    (( xp )) && expanded+="${#typed[@]} "
    typed[${#typed[@]}]=$cur
}

# Sets rlq for _tavro_words, from $text: outside single quotes a backslash takes the
# character after it, and an odd number of double quotes switches between outside and
# inside them. The text is cut at its single quotes in one pass.
_tavro_readline() {
    local part u k=0
    local -a chunks
    u=$text
    [[ $u == *$mark* ]] && u=${u//"$mark"/?}
    chunks=(${u//"'"/"$mark'$mark"})
    for part in "${chunks[@]}"; do
        if [[ $part == \' ]]; then
            if (( k )); then
                k=0
            elif [[ $rlq == \' ]]; then
                rlq=
            elif [[ -z $rlq ]]; then
                rlq=\'
            fi
        elif [[ $rlq != \' ]]; then
            if [[ $part =~ [\\] ]]; then
                part=${part//"\\"?/}
                [[ ${part: -1} == \\ ]] && k=1
            fi
            u=${part//'"'/}
            (( (${#part} - ${#u}) % 2 )) && { [[ -z $rlq ]] && rlq=\" || rlq=; }
        fi
    done
}

@@POSIX_TABLES@@

complete -F _tavro -o bashdefault -o default tavro
