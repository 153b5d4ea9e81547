# bash completion for kelvo(1): commands, options, the values of options that take a choice,
# template names from the program itself, files for -f.

# The runtime template names, as the kelvo being completed lists them.
_kelvo_runtime_names() {
    local name _
    "$1" runtimes 2>/dev/null | while read -r name _; do
        printf '%s\n' "$name"
    done
}

_kelvo() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--file=x" reaches us as "--file" "=" "x".
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    local command= i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            build | validate | runtimes | cache)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done

    local -a words=()
    case $command in
        '')
            if [[ $cur == -* ]]; then
                words=(-h --help -V --version)
            else
                words=(build validate runtimes cache)
            fi
            ;;
        build)
            case $prev in
                -f | --file | --authfile)
                    compopt -o filenames
                    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                    return
                    ;;
                --runtime)
                    mapfile -t words < <(_kelvo_runtime_names "${COMP_WORDS[0]}")
                    ;;
                --format) words=(oci docker) ;;
                --progress) words=(auto plain json) ;;
                --build-arg)
                    mapfile -t COMPREPLY < <(compgen -e -- "$cur")
                    return
                    ;;
                -t | --tag | --target | --username | --jobs) return ;;
                *)
                    if [[ $cur == -* ]]; then
                        words=(-h --help -f --file -t --tag --build-arg --target --jobs --format
                            --runtime --progress --no-cache --push --username --password-stdin
                            --authfile)
                    else
                        compopt -o filenames
                        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
                        return
                    fi
                    ;;
            esac
            ;;
        validate)
            if [[ $cur == -* ]]; then
                words=(-h --help)
            else
                compopt -o filenames
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                return
            fi
            ;;
        cache)
            if [[ $prev == --older-than ]]; then
                return
            elif [[ $cur == -* ]]; then
                words=(-h --help)
                [[ ${COMP_WORDS[*]:i+1} == *prune* ]] && words+=(--older-than)
            elif ((COMP_CWORD == i + 1)); then
                words=(prune)
            fi
            ;;
        runtimes)
            if [[ $cur == -* ]]; then
                words=(-h --help)
            elif ((COMP_CWORD == i + 1)); then
                mapfile -t words < <(_kelvo_runtime_names "${COMP_WORDS[0]}")
            fi
            ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
}

complete -F _kelvo kelvo
