# bash completion for lumictl. Install it as
#   /usr/share/bash-completion/completions/lumictl
# or source it from ~/.bashrc. It needs nothing but bash itself. Setting
# names come from `lumictl settings`, so they follow the program.

_lumictl_values() {
    case "$1" in
    switch-type) echo "tdx-10a tdx-1b kt-tdx-100 att hanaro-tdx-100" ;;
    dialling) echo "enbloc overlap" ;;
    codec) echo "a-law u-law" ;;
    call-waiting-tone) echo "off port1 port2 both" ;;
    korvanis) echo "off pc1 aux" ;;
    sub-numbers | number-service) echo "on off" ;;
    port-use) echo "both port1" ;;
    pc-column) echo "first second" ;;
    ring[1-8]) echo "0 1 2 3 4 5 -" ;;
    esac
}

_lumictl() {
    # The word under the cursor as the user typed it: bash splits NAME=VALUE
    # at the '=', so the line itself is read.
    local line="${COMP_LINE:0:COMP_POINT}"
    local cur="${line##*[[:space:]]}"
    local -a words
    read -r -a words <<<"${line% *}"
    [[ $line == *[[:space:]] ]] && words=(${line}) && cur=""
    local count=${#words[@]}
    local command="${words[1]}" prev="${words[count - 1]}"
    COMPREPLY=()

    if [[ $count -eq 1 ]]; then
        COMPREPLY=($(compgen -W "info config upgrade check events help --help" -- "$cur"))
        return
    fi

    case "$command" in
    info) COMPREPLY=($(compgen -W "--json" -- "$cur")) ;;
    config)
        if [[ $count -eq 2 ]]; then
            COMPREPLY=($(compgen -W "show set backup restore" -- "$cur"))
            return
        fi
        case "${words[2]}" in
        show) COMPREPLY=($(compgen -W "--json" -- "$cur")) ;;
        backup | restore) COMPREPLY=($(compgen -f -- "$cur")) ;;
        set)
            if [[ $cur == *=* ]]; then
                local name="${cur%%=*}"
                local prefix="$name="
                # With '=' a word break, bash completes only what follows it.
                [[ $COMP_WORDBREAKS == *=* ]] && prefix=""
                COMPREPLY=($(compgen -P "$prefix" -W "$(_lumictl_values "$name")" -- "${cur#*=}"))
            else
                COMPREPLY=($(compgen -S = -W "$(lumictl settings 2>/dev/null)" -- "$cur"))
                compopt -o nospace 2>/dev/null
            fi
            ;;
        esac
        ;;
    upgrade)
        case "$prev" in
        --password) return ;;
        --memory)
            COMPREPLY=($(compgen -W "standard 4M" -- "$cur"))
            return
            ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--password --yes --resume --memory" -- "$cur"))
        else
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
        ;;
    check)
        if [[ $prev == --model ]]; then
            COMPREPLY=($(compgen -W "QBX310D QBX320D QBX330DX QP9000DLX QBX150D" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "--model" -- "$cur"))
        fi
        ;;
    events) [[ $prev == --count ]] || COMPREPLY=($(compgen -W "--count" -- "$cur")) ;;
    esac
}

complete -F _lumictl lumictl
