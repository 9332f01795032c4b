# Completes one command line in an interactive bash, as a user pressing Tab
# would, and prints the candidates offered, one per line.
#
#   bash complete.bash [--plain] SHARE LINE [LEFT]
#
# SHARE is a data directory laid out as installed (the completion of
# orsolan-cli is SHARE/bash-completion/completions/orsolan-cli). LINE is what
# the user typed; the cursor is at its end, or LEFT characters before it.
# bash reads the line on a pseudo-terminal, so the words it hands to the
# completion are bash's own (COMP_WORDS split at COMP_WORDBREAKS, COMP_LINE,
# COMP_POINT). With the bash-completion package, the completion is loaded on
# first use from SHARE, as from /usr/share; with --plain the package is left
# out and the file is sourced, as a line in ~/.bashrc would. Exits 2 when no
# completion for orsolan-cli could be loaded.
#
# Run as a command, this file hands the line to complete.zsh, which drives
# the pseudo-terminal. complete.zsh then sources it in that bash:
#
#   source complete.bash --setup MODE SHARE OUT
#
# MODE is "bash-completion" or "plain". The compspec is written to
# OUT/loaded; every completion then appends the candidates it offers to
# OUT/hits (with -o default or -o bashdefault, the file names bash would
# offer instead when there are none).

if [[ ${1-} != --setup ]]; then
    set -u
    shell=--bash
    if [[ ${1-} == --plain ]]; then
        shell=--plain-bash
        shift
    fi
    exec zsh -f "$(dirname -- "${BASH_SOURCE[0]}")/complete.zsh" "$shell" "$@"
fi

__driver_share=$3
__driver_out=$4
if [[ $2 == bash-completion ]]; then
    # shellcheck source=/dev/null
    source /usr/share/bash-completion/bash_completion
    # shellcheck disable=SC2034  # read by bash-completion's loader, a function of this shell
    XDG_DATA_DIRS=$__driver_share
    # shellcheck disable=SC2034
    BASH_COMPLETION_USER_DIR=$__driver_share/none
    _completion_loader orsolan-cli
else
    # shellcheck source=/dev/null
    source "$__driver_share/bash-completion/completions/orsolan-cli"
fi
__driver_compspec=$(complete -p orsolan-cli 2>/dev/null) || __driver_compspec=none
if [[ $2 == plain ]] && declare -F _get_comp_words_by_ref >/dev/null; then
    __driver_compspec="bash-completion is loaded: $__driver_compspec"
fi
printf '%s\n' "$__driver_compspec" >"$__driver_out/loaded"

# The completion function under test keeps its name and compspec; it runs
# under a new name, and the old one records what it offered.
if [[ $__driver_compspec == *" -F "* ]]; then
    __driver_func=${__driver_compspec#* -F }
    __driver_func=${__driver_func%% *}
    eval "__driver_under_test() $(declare -f "$__driver_func" | tail -n +2)"
    eval "$__driver_func() { __driver_under_test \"\$@\"; __driver_record \$?; }"
fi

__driver_record() {
    if ((${#COMPREPLY[@]} == 0)) && [[ $__driver_compspec == *"-o default"* || $__driver_compspec == *"-o bashdefault"* ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "${COMP_WORDS[COMP_CWORD]}")
    fi
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" >>"$__driver_out/hits"
    return "$1"
}
