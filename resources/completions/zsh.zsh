#compdef tavro

_tavro() {
    local node=tavro subs=1 slots= npos=0 mode=normal given=' ' skip=0 first=2 i w k t b
    local stop=$CURRENT
    # zsh passes the words as typed, quotes and all: the parser gets them unquoted. The
    # words after the cursor follow those before it.
    local -a commands options keys values offered
    local -a typed=("${(@Q)words[1,CURRENT-1]}" "${(@Q)words[CURRENT+1,-1]}")
@@POSIX_WALK@@
    # At "--name=value" the value is completed (PREFIX is the word up to the cursor,
    # without its quotes), the text before it kept.
    if (( ! skip )) && [[ $mode == normal && $PREFIX == -?*=* ]]; then
        w=${PREFIX%%=*}
        _tavro_option_word
        if (( skip )); then
            compset -P '*='
        else
            mode=normal
        fi
    fi
    case $skip in
        1) mode=value ;;
        [34]) mode=number ;;
    esac
    case $node in
@@NODES@@
    esac
    if [[ $mode == (value|rest|any) ]]; then
        _files
    elif [[ $mode == help ]]; then
        (( ${#commands} )) && _describe -t commands 'command' commands
    elif [[ $mode == normal && $PREFIX == -* ]]; then
        # PREFIX is the word up to the cursor without its quotes ("'--de" gives "--de").
        for (( i = 1; i <= ${#options}; i++ )); do
            [[ -n ${keys[i]} && $given == *" ${keys[i]} "* ]] || offered+=("${options[i]}")
        done
        options=("${offered[@]}")
        _describe -t options 'option' options
        # Another word with a dash would start the trailing list.
        [[ $slots == *t* ]] && _files
    elif [[ $mode == normal ]] && (( subs )); then
        _describe -t commands 'command' commands
    elif [[ $mode == (normal|dashdash) && ${slots:$npos:1} == v ]]; then
        compadd -a values
    elif [[ $mode == (normal|dashdash) && ${slots:$npos:1} == [fmt] ]]; then
        _files
    fi
    # Elsewhere (a number, a refused line) the parser accepts no word: nothing.
}

# Succeeds when word $i of "typed", as typed (in "words"), holds an expansion that zsh
# performs when the line runs: a "$" that starts one ("$N", "${N}", "$(...)", "$((...))",
# "$[...]") or a backquote, neither between single quotes (or in "$'...'", whose text the
# parser gets as "words" unquoted holds it) nor escaped, or a process substitution.
# Quoted or escaped, "$", "`" and "(" are plain text. The word is
# read a quote or an escape at a time, each read costing its length: a word longer than
# a number or a value ever is (1,024 bytes) is not read, and counts as refused.
_tavro_expanded() {
    local r=${words[i < stop ? i : i + 1]} q= pre c
    [[ $r == [\<\>=]\(* ]] && return 0
    [[ $r == *[\$\`]* ]] && (( ${#r} <= 1024 )) || return 1
    while [[ -n $r ]]; do
        case $q in
            \')
                pre=${r%%\'*}
                [[ $pre == "$r" ]] && return 1
                r=${r:${#pre}+1} q=
                continue
                ;;
            E) pre=${r%%[\\\']*} ;;
            \") pre=${r%%[\\\"\$\`]*} ;;
            *) pre=${r%%[\\\'\"\$\`]*} ;;
        esac
        [[ $pre == "$r" ]] && return 1
        c=${r:${#pre}:1}
        r=${r:${#pre}+1}
        case $q$c in
            *\\) r=${r:1} ;;
            \') q=\' ;;
            \") q=\" ;;
            E\' | \"\") q= ;;
            *\`) return 0 ;;
            \$ | \"\$)
                if [[ -z $q && $r == \'* ]]; then
                    q=E r=${r:1}
                elif [[ $r == [[:alnum:]_@*#?!\$\{\(\[-]* ]]; then
                    return 0
                fi
                ;;
        esac
    done
    return 1
}

@@POSIX_TABLES@@

if [ "$funcstack[1]" = "_tavro" ]; then
    _tavro "$@"
else
    compdef _tavro tavro
fi
