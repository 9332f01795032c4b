#!/usr/bin/env bash
# Checks the shell scripts of the repository: shellcheck over every bash
# script (scripts/, .ci/run, the test drivers, the bash completion), and the
# zsh and fish completion scripts through their own shell's parser (zsh -n,
# fish --no-execute), which shellcheck cannot read. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

# The completion scripts are checked as their templates (completion/*.in),
# which differ from the generated scripts only in two quoted word lists.
mapfile -t bash_scripts < <(git ls-files '*.sh' '*.bash' '*.bash.in' .ci/run)
mapfile -t zsh_scripts < <(git ls-files completion/_orsolan-cli.in '*.zsh')
mapfile -t fish_scripts < <(git ls-files '*.fish' '*.fish.in')

status=0
shellcheck --shell=bash --external-sources "${bash_scripts[@]}" || status=1
for f in "${zsh_scripts[@]}"; do zsh --no-exec "$f" || status=1; done
for f in "${fish_scripts[@]}"; do fish --no-execute "$f" || status=1; done
if [[ $status -eq 0 ]]; then
  echo "check-shell: shellcheck finds nothing in ${#bash_scripts[@]} bash scripts;" \
    "${#zsh_scripts[@]} zsh and ${#fish_scripts[@]} fish scripts parse"
fi
exit "$status"
