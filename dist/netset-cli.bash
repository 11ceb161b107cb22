# bash completion for netset-cli

_netset_cli()
{
    local cur prev verb i
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    verb=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -*) ;;
            *) verb=${COMP_WORDS[i]}; break ;;
        esac
    done

    if [[ -z $verb ]]; then
        COMPREPLY=($(compgen -W 'search set batch print records history table db paths --help --version' -- "$cur"))
        return
    fi

    case $prev in
        --pdf | --export | --csv | --mac-list)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --printer)
            COMPREPLY=($(compgen -W "$(lpstat -e 2>/dev/null)" -- "$cur"))
            return
            ;;
        --interface)
            COMPREPLY=($(compgen -W "$(ls /sys/class/net 2>/dev/null)" -- "$cur"))
            return
            ;;
        --wait | --search-wait | --tcp | --tcp-parallel | --mac | --ip | --mask | --gateway | --server-ip | \
            --port | --server-port | --name | --from | --to | --host | --user | --step)
            return
            ;;
    esac

    local options
    case $verb in
        search) options='--wait --json --csv --tcp --interface' ;;
        set) options='--mac --ip --mask --gateway --server-ip --port --server-port --name --tcp --search-wait --wait --interface --force --no-verify' ;;
        batch) options='--wait --tcp --tcp-parallel --json --interface --dry-run --force --no-verify' ;;
        print) options='--reprint --wait --printer --pdf --interface' ;;
        records) options='--from --to --reprint --export --json' ;;
        history) options='--from --to --mac --export --json' ;;
        table)
            if [[ ${COMP_WORDS[COMP_CWORD - 1]} == table ]]; then
                COMPREPLY=($(compgen -W 'import export assign' -- "$cur"))
                return
            fi
            case ${COMP_WORDS[i + 1]} in
                import) options='--replace --merge --dry-run' ;;
                assign) options='--from --step --mask --gateway --server-ip --port --server-port --mac-list --all' ;;
                *) options='' ;;
            esac
            COMPREPLY=($(compgen -W "$options --help" -f -- "$cur"))
            return
            ;;
        db)
            if [[ ${COMP_WORDS[COMP_CWORD - 1]} == db ]]; then
                COMPREPLY=($(compgen -W 'init' -- "$cur"))
                return
            fi
            options='--host --port --name --user --help'
            ;;
        paths) options='' ;;
    esac
    COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
} &&
    complete -F _netset_cli netset-cli
