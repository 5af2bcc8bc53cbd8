    # Walk the typed words as the parser does. mode: normal; dashdash after a bare
    # "--"; help after the help command; rest once a list that takes every remaining
    # word has started; any once help or version ended the parse; dead once the
    # parser refuses the line; value when the cursor is on an option's value, number
    # when that value is a number. The typed words start with the command's own name,
    # at index $first; those from index $stop on stand after the cursor, and count only
    # for the options they give (not offered again): the walk goes on through them from
    # where the cursor left it, and comes back there.
    local last=$(( ${#typed[@]} + first - 1 )) back=0 back_node back_subs back_slots back_npos
    for (( i = first; i < last; i++ )); do
        if (( i == stop )); then
            [[ $mode == normal ]] && (( ! skip )) || break
            back=1 back_node=$node back_subs=$subs back_slots=$slots back_npos=$npos
        fi
        w=${typed[i]}
        if (( skip )); then
            # A value in a word of its own may not look like an option, and a number must
            # be one the parser accepts.
            if [[ $w == -?* ]] || { (( skip > 2 )) && ! _tavro_number $skip "$w"; }; then
                mode=dead
            fi
            skip=0
            continue
        fi
        if [[ $mode == normal ]]; then
            case $w in
                --)
                    mode=dashdash
                    continue
                    ;;
                -?*)
                    _tavro_option_word
                    continue
                    ;;
            esac
            if (( subs )); then
                _tavro_next || { [[ $w == help ]] && mode=help || mode=dead; }
                continue
            fi
        elif [[ $mode == help ]]; then
            _tavro_next || { [[ $w == help ]] && (( subs )) && mode=any || mode=dead; }
            continue
        elif [[ $mode != dashdash ]]; then
            break
        fi
        # A positional word fills the next slot; a fixed value must be one of the node's.
        case ${slots:$npos:1} in
            f) (( npos += 1 )) ;;
            v) _tavro_value || mode=dead; (( npos += 1 )) ;;
            m) ;;
            t) mode=rest ;;
            *) mode=dead ;;
        esac
    done
    if (( back )); then
        node=$back_node subs=$back_subs slots=$back_slots npos=$back_npos mode=normal skip=0
    fi
