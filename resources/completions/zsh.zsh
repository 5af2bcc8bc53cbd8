#compdef tavro

_tavro() {
    local node=tavro subs=1 slots= npos=0 mode=normal given=' ' skip=0 first=2 i w k t b
    # zsh passes the words as typed, quotes and all: the parser gets them unquoted.
    local -a commands options keys values offered typed=("${(@Q)words[1,CURRENT-1]}")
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

@@POSIX_TABLES@@

if [ "$funcstack[1]" = "_tavro" ]; then
    _tavro "$@"
else
    compdef _tavro tavro
fi
