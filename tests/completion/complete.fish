# Completes one command line in fish and prints the candidates offered, one
# per line, each with a tab and its description when it has one.
#
#   XDG_DATA_DIRS=SHARE fish complete.fish LINE
#
# SHARE is a data directory laid out as installed (the completion of
# orsolan-cli is SHARE/fish/vendor_completions.d/orsolan-cli.fish); fish
# finds it there on first use, as in /usr/share, once XDG_DATA_DIRS names it
# when fish starts. LINE is what the user typed, the cursor at its end.
# Exits 2 when no completion for orsolan-cli was loaded.
set -l line $argv[1]
set -l offered (complete -C "$line")
if not functions -q __orsolan_cli_complete
    echo "no completion for orsolan-cli was loaded from $XDG_DATA_DIRS" >&2
    exit 2
end
if set -q offered[1]
    printf '%s\n' $offered | env LC_ALL=C sort
end
exit 0
