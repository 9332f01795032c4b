# bash completion for orsolan-cli
#
# The candidates come from the program itself: it answers the hidden request
# `orsolan-cli __completeNoDesc WORDS... PARTIAL` with one candidate per line,
# from the same command tree it runs, so this file never lists a command or
# flag of its own. The program offers nothing for a flag's value (a value may
# be a secret), and this function then offers nothing either: no file names.
#
# A seed typed earlier on the line is never handed to the program: the words
# go to it as arguments, which other local users can read while it runs, so
# the value after --seed is replaced by a placeholder. What follows a flag's
# value does not depend on the value, so the answer is the same.

_orsolan_cli() {
    local cur words cword
    if declare -F _get_comp_words_by_ref >/dev/null 2>&1; then
        # bash-completion: keep "--flag=value" as one word.
        _get_comp_words_by_ref -n =: cur words cword
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]}
    fi

    local -a args=()
    local i word masknext=0
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if ((masknext)); then
            word=0
            masknext=0
        elif [[ $word == --seed ]]; then
            masknext=1
        elif [[ $word == --seed=* ]]; then
            word=--seed=0
        fi
        args+=("$word")
    done

    local out
    out=$(command "${words[0]}" __completeNoDesc "${args[@]}" "$cur" 2>/dev/null) || out=
    COMPREPLY=()
    [[ -n $out ]] && mapfile -t COMPREPLY <<<"$out"
    return 0
}

complete -F _orsolan_cli orsolan-cli
