# bash completion for pexan. Commands, options and card families are read
# from pexan's own help, so that they never drift from the program; --port
# offers the devices `pexan ports` finds, and usb.

_pexan_help() {
    "${_pexan_program:-pexan}" "$@" --help 2>/dev/null
}

# The subcommands listed in the help of the command path given.
_pexan_subcommands() {
    _pexan_help "$@" | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][-a-z0-9]*\) .*/\1/p'
}

# The options listed in the help of the command path given.
_pexan_options() {
    _pexan_help "$@" | sed -n '/^Options:/,/^$/s/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n'
}

_pexan() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    _pexan_program=${COMP_WORDS[0]}
    local -a path=()
    local i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            -p | --port | -b | --baud | --trace) ((i++)) ;;
            -*) ;;
            *) if [[ " $(_pexan_subcommands "${path[@]}" | tr '\n' ' ') " == *" $word "* ]]; then
                   path+=("$word")
               fi ;;
        esac
    done

    case $prev in
        -p | --port)
            COMPREPLY=($(compgen -W "usb $("$_pexan_program" ports 2>/dev/null | awk '{print $1}')" -- "$cur"))
            return ;;
        -b | --baud)
            COMPREPLY=($(compgen -W "1200 2400 4800 9600 14400 19200 28800 38400 57600 115200" -- "$cur"))
            return ;;
        -c | --card)
            local families
            families=$(_pexan_help read | grep -oE 'sle4442(\|[a-z0-9]+)+' | head -n1 | tr '|' ' ')
            COMPREPLY=($(compgen -W "$families" -- "$cur"))
            return ;;
        --psc-file | --new-psc-file | --key-file | --from | --in | -o | --output | --log | --trace)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
    esac

    if [[ $cur == -* ]]; then
        local options
        options=$(_pexan_options "${path[@]}")
        ((${#path[@]})) && options+=" --port --baud --trace"
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        COMPREPLY=($(compgen -W "$(_pexan_subcommands "${path[@]}")" -- "$cur"))
    fi
}

complete -F _pexan pexan
