# Completes one command line in an interactive zsh, as a user pressing Tab
# would, and prints the candidates offered, one per line.
#
#   zsh -f complete.zsh [--bash|--plain-bash] SHARE LINE [LEFT]
#
# SHARE is a data directory laid out as installed (the completion of
# orsolan-cli is SHARE/zsh/vendor-completions/_orsolan-cli); it goes first
# on fpath and compinit picks it up, as from /usr/share. LINE is what the user
# typed; the cursor is at its end, or LEFT characters before it. An
# interactive zsh runs on a pseudo-terminal with the line editor; every
# candidate handed to compadd and kept after matching is written to a file,
# which is printed after the completion ends. Exits 2 when no completion for
# orsolan-cli was loaded.
#
# With --bash or --plain-bash the shell on the pseudo-terminal is an
# interactive bash instead, set up by complete.bash (see there), with or
# without the bash-completion package.
emulate -L zsh
zmodload zsh/zpty || exit 3
shell=zsh
case $1 in
  --bash) shell=bash; shift ;;
  --plain-bash) shell=plain-bash; shift ;;
esac
share=${1:A}
line=$2
left=${3:-0}
tmp=$(mktemp -d) || exit 3
trap 'zpty -d comp 2>/dev/null; rm -rf -- $tmp' EXIT
hits=$tmp/hits
: >$hits

if [[ $shell == zsh ]]; then
  zpty comp zsh -f -i || exit 3
  setup=(
    "PS1='' PROMPT='' RPROMPT='' PROMPT_EOL_MARK=''"
    "bindkey -e"
    "fpath=(${(q)share}/zsh/vendor-completions \$fpath)"
    "autoload -Uz compinit && compinit -u -D"
    "zstyle ':completion:*' menu no"
    # compadd with -O, -A or -D only fills an array; the others add matches.
    "compadd() {
       local -a __opts=(\"\${(@)argv[1,\${argv[(i)--]}-1]}\") __hits
       if (( \${__opts[(I)-[OAD]*]} )); then builtin compadd \"\$@\"; return; fi
       builtin compadd -A __hits \"\$@\"
       (( \${#__hits} )) && print -rl -- \$__hits >>${(q)hits}
       builtin compadd \"\$@\"
     }"
    "print -r -- \${_comps[orsolan-cli]:-none} >${(q)tmp}/loaded"
  )
else
  # A known line editor setup: emacs keys, no bell, and bracketed paste,
  # whose switching on marks below that the editor is ready.
  print -l 'set editing-mode emacs' 'set bell-style none' 'set enable-bracketed-paste on' >$tmp/inputrc
  zpty comp env INPUTRC=$tmp/inputrc bash --norc --noprofile -i || exit 3
  mode=bash-completion
  [[ $shell == plain-bash ]] && mode=plain
  setup=(
    "PS1='' PS2='' PROMPT_COMMAND=''"
    "set +o history"
    "source ${(q)${0:A:h}}/complete.bash --setup $mode ${(q)share} ${(q)tmp}"
  )
fi
for s in $setup; do zpty -w comp $s; done
# Input that arrives before the line editor has set up the terminal may be
# dropped: wait for the marker and then for the editor to switch on bracketed
# paste, the first thing it writes.
zpty -w comp "echo READY''MARK"
out=
zpty -r comp out $'*READYMARK*\e\\[\\?2004h*' || exit 3
# Type the line, move the cursor, press Tab, wipe the line, then run a
# command whose output marks that the completion is over (written so that
# its echo does not match).
zpty -w -n comp "$line"
repeat $left zpty -w -n comp $'\C-b'
zpty -w -n comp $'\t'
zpty -w -n comp $'\C-e\C-u'
zpty -w comp "echo END''MARK"
out=
zpty -r comp out '*ENDMARK*' || exit 3

loaded=$(<$tmp/loaded)
if [[ $shell == zsh && $loaded != _orsolan-cli ]] ||
   [[ $shell != zsh && ( $loaded != *" -F "* || $loaded == *" -F _minimal "* ) ]]; then
  print -u2 "no completion for orsolan-cli was loaded from $share (got: $loaded)"
  exit 2
fi
[[ -s $hits ]] && LC_ALL=C sort -u $hits
exit 0
