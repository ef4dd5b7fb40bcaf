# Bash completion for vorlix: its commands, the options of each command, and files or
# directories where an option takes one. Pens are never arguments, so nothing completes them.
# A test holds these lists against what `vorlix COMMAND --help` shows.

_vorlix_reply()
{
    # One name a line, so that names with blanks stay whole.
    mapfile -t COMPREPLY < <(compgen "$@")
}

_vorlix_option_value()
{
    # Completes the value of option $1 from the text $2; fails for an option without a value.
    case $1 in
    -o | --output)
        compopt -o filenames 2>/dev/null
        _vorlix_reply -f -- "$2"
        [[ -z $2 || $2 == - ]] && COMPREPLY+=(-)
        ;;
    --output-dir)
        compopt -o filenames 2>/dev/null
        _vorlix_reply -d -- "$2"
        ;;
    --pen-file)
        compopt -o filenames 2>/dev/null
        _vorlix_reply -f -- "$2"
        [[ -z $2 || $2 == - ]] && COMPREPLY+=(-)
        ;;
    --crib | --crib-at | --pens | --top | --suffix | --pen-fd)
        COMPREPLY=()
        ;;
    *)
        return 1
        ;;
    esac
    return 0
}

_vorlix()
{
    local current=${COMP_WORDS[COMP_CWORD]}
    local previous=""
    ((COMP_CWORD > 0)) && previous=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The command is the first word that is neither an option nor an option's value.
    local command="" index
    for ((index = 1; index < COMP_CWORD; index++)); do
        local word=${COMP_WORDS[index]}
        case $word in
        -o | --output | --output-dir | --suffix | --pen-file | --pen-fd | --crib | --crib-at | --pens | --top) ((index++)) ;;
        -*) ;;
        *)
            command=$word
            break
            ;;
        esac
    done

    _vorlix_option_value "$previous" "$current" && return 0
    if [[ $current == --*=* ]]; then
        local option=${current%%=*}
        local value=${current#*=}
        if _vorlix_option_value "$option" "$value"; then
            local i
            for i in "${!COMPREPLY[@]}"; do
                COMPREPLY[i]="$option=${COMPREPLY[i]}"
            done
            return 0
        fi
    fi

    local options
    case $command in
    "")
        options="-h --help --version"
        [[ $current != -* ]] && {
            _vorlix_reply -W "decrypt encrypt recover" -- "$current"
            return 0
        }
        ;;
    decrypt)
        options="--text -o --output -f --force --in-place --output-dir --suffix --pen-file --pen-fd --check -q --quiet -h --help"
        ;;
    encrypt)
        options="--text -o --output -f --force --in-place --output-dir --suffix --pen-file --pen-fd -q --quiet -h --help"
        ;;
    recover)
        options="--text --pens --crib --crib-at --top -q --quiet -h --help"
        ;;
    *)
        return 0
        ;;
    esac

    if [[ $current == -* ]]; then
        _vorlix_reply -W "$options" -- "$current"
    else
        compopt -o filenames 2>/dev/null
        _vorlix_reply -f -- "$current"
        # An INPUT of decrypt or encrypt may be standard input.
        [[ $command != recover && (-z $current || $current == -) ]] && COMPREPLY+=(-)
    fi
    return 0
}

complete -F _vorlix vorlix
