# bash completion for orsolan-cli
#
# The candidates come from the program itself: it answers the hidden request
# `orsolan-cli __completeNoDesc WORDS... PARTIAL` with one candidate per line,
# from the same command tree it runs, so this file never lists a command or
# flag of its own. The program offers nothing for a flag's value (a value may
# be a secret), and this function then offers nothing either: no file names.
#
# A seed on the line is never handed to the program: the words go to it as
# arguments, which other local users can read while it runs. A seed value,
# typed earlier or being typed under the cursor, is replaced by a
# placeholder; what the program offers after a flag's value does not depend
# on the value, and for the value itself it offers nothing. Seed words are
# recognised in every form a user may type them: --seed VALUE and
# --seed=VALUE, quoted or not, and the slips -seed and ---seed, which the
# program rejects but whose value is still a seed.
#
# This file relies on nothing from the bash-completion package, so it works
# sourced from a plain ~/.bashrc too.

# Sets words and cword from COMP_WORDS, COMP_LINE and COMP_POINT: the words
# up to the cursor, the last one cut at the cursor. bash splits a word at the
# characters of COMP_WORDBREAKS (--seed=ab arrives as "--seed" "=" "ab",
# c0@ff as "c0" "@" "ff" without bash-completion); a run of them is joined
# again with its neighbours when no blank separates them on the line, so a
# seed value is masked whole.
__orsolan_cli_words() {
    local line=${COMP_LINE:0:COMP_POINT} piece rest i
    local blank lost=0 joinnext=0 separator
    words=()
    for ((i = 0; i <= COMP_CWORD; i++)); do
        piece=${COMP_WORDS[i]}
        blank=0
        if ((!lost)); then
            rest=${line#"${line%%[![:space:]]*}"}
            [[ $rest != "$line" ]] && blank=1
            if ((i == COMP_CWORD)); then
                piece=$rest
            elif [[ $rest == "$piece"* ]]; then
                line=${rest:${#piece}}
            else
                # The line does not hold the words as expected: join every
                # run of separators, which at worst masks too much.
                lost=1
                blank=0
            fi
        fi
        separator=0
        __orsolan_cli_is_break "$piece" && separator=1
        if ((i > 1 && !blank && (separator || joinnext))); then
            words[${#words[@]} - 1]+=$piece
        else
            words+=("$piece")
        fi
        joinnext=$separator
    done
    cword=$((${#words[@]} - 1))
}

# Whether the piece is made only of the characters of COMP_WORDBREAKS other
# than blanks.
__orsolan_cli_is_break() {
    local piece=$1 c j
    [[ -n $piece ]] || return 1
    for ((j = 0; j < ${#piece}; j++)); do
        c=${piece:j:1}
        [[ $c != [[:space:]] && $COMP_WORDBREAKS == *"$c"* ]] || return 1
    done
}

# Sets seedword when word, quotes and backslashes removed, is a seed flag
# (-seed, --seed, ---seed, ...): to the word as it may go to the program,
# with "0" in place of a value after "=". Sets takesnext to 1 when the next
# word is taken as the value: after a bare flag, and after an empty "=",
# which a blank more likely ended than an empty seed. Both are empty or 0
# for any other word.
__orsolan_cli_seed_flag() {
    local word=${1//\$[\'\"]/} dashes body
    word=${word//[\'\"\\]/}
    dashes=${word%%[!-]*}
    body=${word:${#dashes}}
    seedword=
    takesnext=0
    [[ -n $dashes ]] || return 0
    case $body in
        seed | seed=) seedword=$dashes$body takesnext=1 ;;
        seed=*) seedword=${dashes}seed=0 ;;
    esac
}

_orsolan_cli() {
    local -a words args=()
    local cword i word seedword takesnext masknext=0
    __orsolan_cli_words

    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        __orsolan_cli_seed_flag "$word"
        if ((masknext)); then
            # The value of a seed flag. A seed flag or a lone "=" in its place
            # ("--seed = ab", "--seed --seed ab") passes the masking on.
            args+=(0)
            [[ -n $word && -z ${word//=/} ]] && takesnext=1
            masknext=$takesnext
        elif [[ -n $seedword ]]; then
            args+=("$seedword")
            masknext=$takesnext
        else
            args+=("$word")
        fi
    done

    local cur=${words[cword]}
    __orsolan_cli_seed_flag "$cur"
    if ((masknext)); then
        cur=0
    elif [[ -n $seedword ]]; then
        cur=$seedword
    fi

    local out
    out=$(command "${words[0]}" __completeNoDesc "${args[@]}" "$cur" 2>/dev/null) || out=
    COMPREPLY=()
    [[ -n $out ]] && mapfile -t COMPREPLY <<<"$out"
    return 0
}

complete -F _orsolan_cli orsolan-cli
