# fish completion for orsolan-cli
#
# The candidates come from the program itself: it answers the hidden request
# `orsolan-cli __complete WORDS... PARTIAL` with one line per candidate, the
# candidate, a tab and its description (the form fish reads), from the same
# command tree it runs, so this file never lists a command or flag of its
# own. The program offers nothing for a flag's value (a value may be a
# secret), and neither does fish here: file names are switched off.
#
# A seed typed earlier on the line is never handed to the program: the words
# go to it as arguments, which other local users can read while it runs, so
# the value after --seed is replaced by a placeholder. What follows a flag's
# value does not depend on the value, so the answer is the same.

function __orsolan_cli_complete
    set -l tokens (commandline -opc)
    set -l partial (commandline -ct)
    set -l program $tokens[1]
    set -l args
    set -l masknext 0
    for word in $tokens[2..-1]
        if test $masknext -eq 1
            set word 0
            set masknext 0
        else if test "$word" = --seed
            set masknext 1
        else if string match -q -- '--seed=*' $word
            set word --seed=0
        end
        set -a args $word
    end
    command $program __complete $args $partial 2>/dev/null
end

complete -c orsolan-cli -f -a '(__orsolan_cli_complete)'
