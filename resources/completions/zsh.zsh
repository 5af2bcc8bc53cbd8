#compdef tavro

_tavro() {
    local node=tavro subs=1 slots= npos=0 mode=normal given=' ' skip=0 first=2 i w k t b
    local stop=$CURRENT expanded=' '
    # zsh passes the words as typed, quotes and all: the parser gets them unquoted. The
    # words after the cursor follow those before it.
    local -a commands options keys values offered
    local -a typed=("${(@Q)words[1,CURRENT-1]}" "${(@Q)words[CURRENT+1,-1]}")
    for (( i = 2; i < CURRENT; i++ )); do
        _tavro_expands $i "${words[i]}"
    done
    for (( i = CURRENT + 1; i <= ${#words}; i++ )); do
        _tavro_expands $(( i - 1 )) "${words[i]}"
    done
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

# Adds $1 to "expanded" when the word $2, as typed, holds an expansion that zsh
# performs when the line runs: a "$" that starts one ("$N", "${N}", "$(...)", "$((...))",
# "$[...]", "$'...'") or a backquote, neither between single quotes nor escaped, or a
# process substitution. Quoted or escaped, "$", "`" and "(" are plain text. The word is
# read a quote or an escape at a time.
_tavro_expands() {
    local r=$2 q= pre c
    if [[ $r == [\<\>=]\(* ]]; then
        expanded+="$1 "
        return 0
    fi
    [[ $r == *[\$\`]* ]] || return 0
    while [[ -n $r ]]; do
        case $q in
            \')
                [[ $r == *\'* ]] || return 0
                r=${r#*\'} q=
                continue
                ;;
            E) pre=${r%%[\\\']*} ;;
            \") pre=${r%%[\\\"\$\`]*} ;;
            *) pre=${r%%[\\\'\"\$\`]*} ;;
        esac
        [[ $pre == "$r" ]] && return 0
        c=${r:${#pre}:1}
        r=${r:${#pre}+1}
        case $q$c in
            *\\) r=${r:1} ;;
            \') q=\' ;;
            \") q=\" ;;
            E\' | \"\") q= ;;
            *\`)
                expanded+="$1 "
                return 0
                ;;
            \$|\"\$)
                if [[ -z $q && $r == \'* ]]; then
                    q=E r=${r:1}
                elif [[ $r == [[:alnum:]_@*#?!\$\{\(\[-]* ]]; then
                    expanded+="$1 "
                    return 0
                fi
                ;;
        esac
    done
}

@@POSIX_TABLES@@

if [ "$funcstack[1]" = "_tavro" ]; then
    _tavro "$@"
else
    compdef _tavro tavro
fi
