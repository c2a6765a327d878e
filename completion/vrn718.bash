# bash completion for vrn718: its commands, its options and file names.
_vrn718() {
    local cur prev words cword
    _init_completion -s 2>/dev/null || {
        COMPREPLY=()
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    }
    local commands="apply write read verify diff show convert backups ports lint legend attach release"
    local options="--sim-memory --sim-fault --device --trace --no-mouse --no-verify --no-backup --backup-name --check --diff --json --quiet --pitch --force --once --help --version"

    case $prev in
        --sim-memory | --trace)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --device)
            COMPREPLY=($(compgen -f -- "${cur:-/dev/serio_raw}"))
            return
            ;;
        --sim-fault)
            COMPREPLY=($(compgen -W "absent stuck nak: silent: cut:" -- "$cur"))
            [[ ${COMPREPLY[0]} == *: ]] && compopt -o nospace 2>/dev/null
            return
            ;;
        --pitch)
            COMPREPLY=($(compgen -W "19.05" -- "$cur"))
            return
            ;;
        --backup-name)
            COMPREPLY=($(compgen -W "$(hostname -s 2>/dev/null)" -- "$cur"))
            return
            ;;
    esac

    local i command="" ended=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --) ended=1 ;;
            --sim-memory | --trace | --device | --sim-fault | --pitch | --backup-name) ((i++)) ;;
            -*) ;;
            *) [[ -z $command ]] && command=${words[i]} ;;
        esac
    done

    if [[ $cur == -* && -z $ended ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    case $command in
        attach | release)
            COMPREPLY=($(compgen -W "$(ls /sys/bus/serio/devices 2>/dev/null)" -- "$cur"))
            return
            ;;
        diff) COMPREPLY=($(compgen -W "keypad" -- "$cur") $(compgen -f -- "$cur")) ;;
        *) COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
    compopt -o filenames 2>/dev/null
}
complete -F _vrn718 vrn718
