# Completes one command line in bash as bash-completion would, and prints
# the candidates offered, one per line.
#
#   bash complete.bash SHARE LINE
#
# SHARE is a data directory laid out as installed (the completion of
# orsolan-cli is SHARE/bash-completion/completions/orsolan-cli); bash-completion
# loads it on first use from there, as from /usr/share. LINE is what the user
# typed, the cursor at its end. Exits 2 when no completion for orsolan-cli
# could be loaded.
set -u
share=$1
line=$2

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
XDG_DATA_DIRS=$share
BASH_COMPLETION_USER_DIR=$share/none

# Split LINE into words as readline does for COMP_WORDS: blanks separate
# words, and a run of the word-break characters = : < > ; | & ( is a word of
# its own (so "--seed=ab" is "--seed" "=" "ab").
words=()
word=
kind=  # of the word being built: "w" (ordinary) or "b" (break characters)
for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == [[:blank:]] ]]; then
        [[ -n $word ]] && words+=("$word")
        word=
        kind=
        continue
    fi
    if [[ $c == [=:\<\>\;\|\&\(] ]]; then k=b; else k=w; fi
    if [[ -n $word && $k != "$kind" ]]; then
        words+=("$word")
        word=
    fi
    word+=$c
    kind=$k
done
words+=("$word")  # the word at the cursor, empty after a blank

COMP_WORDS=("${words[@]}")
COMP_CWORD=$((${#words[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
COMP_TYPE=9
COMP_KEY=9

_completion_loader "${words[0]}"
compspec=$(complete -p orsolan-cli 2>/dev/null) || compspec=
if [[ $compspec != *" -F "* || $compspec == *" -F _minimal "* ]]; then
    echo "no completion for orsolan-cli was loaded from $share (got: ${compspec:-none})" >&2
    exit 2
fi
func=${compspec#* -F }
func=${func%% *}

COMPREPLY=()
cur=${words[COMP_CWORD]}
prev=
((COMP_CWORD > 0)) && prev=${words[COMP_CWORD - 1]}
"$func" "${words[0]}" "$cur" "$prev"

# With -o default or -o bashdefault, bash offers file names when the
# function offers nothing.
if ((${#COMPREPLY[@]} == 0)) && [[ $compspec == *"-o default"* || $compspec == *"-o bashdefault"* ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
fi
((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
exit 0
