# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for vrn718. The program itself answers (vrn718 --complete CWORD WORDS...) from
# the tables its option parser and its commands read, so each command completes its own options
# and arguments; ":files" among its answers asks for file names as well.
_vrn718() {
    local cur words cword
    if declare -F _get_comp_words_by_ref >/dev/null; then
        _get_comp_words_by_ref -n =: cur words cword
    else
        # The words up to the cursor, split at blanks only (bash alone splits "nak:3" at the colon).
        local line=${COMP_LINE:0:COMP_POINT}
        read -ra words <<<"$line"
        [[ $line == *[[:space:]] || ${#words[@]} == 0 ]] && words+=("")
        cword=$((${#words[@]} - 1))
        cur=${words[cword]}
    fi
    COMPREPLY=()
    local program=${words[0]} answer
    [[ $program == */* ]] || program=$(type -P "$program") || return
    while IFS= read -r answer; do
        if [[ $answer == :files ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
        else
            COMPREPLY+=("$answer")
        fi
    done < <("$program" --complete "$cword" "${words[@]}" 2>/dev/null)
    # A fault that takes a count ("nak:") goes on without a blank.
    [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace 2>/dev/null
    declare -F __ltrim_colon_completions >/dev/null && __ltrim_colon_completions "$cur"
    return 0
}
complete -F _vrn718 vrn718
