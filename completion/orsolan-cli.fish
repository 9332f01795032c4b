# fish completion for orsolan-cli
#
# The candidates come from the program itself: it answers the hidden request
# `orsolan-cli __complete WORDS... PARTIAL` with one line per candidate, the
# candidate, a tab and its description (the form fish reads), from the same
# command tree it runs, so this file never lists a command or flag of its
# own. The program offers nothing for a flag's value (a value may be a
# secret), and neither does fish here: file names are switched off.
#
# A seed on the line is never handed to the program: the words go to it as
# arguments, which other local users can read while it runs. A seed value,
# typed earlier or being typed under the cursor, is replaced by a
# placeholder; what the program offers after a flag's value does not depend
# on the value, and for the value itself it offers nothing. Seed words are
# recognised in every form a user may type them: --seed VALUE and
# --seed=VALUE, quoted or not, and the slips -seed and ---seed, which the
# program rejects but whose value is still a seed.

# Prints, when the word is a seed flag (-seed, --seed, ---seed, ...), the
# word as it may go to the program, with "0" in place of a value after "=",
# and then "next" when the next word is taken as the value: after a bare
# flag, and after an empty "=", which a blank more likely ended than an empty
# seed. Fails for any other word.
function __orsolan_cli_seed_flag -a word
    set -l parts (string match -r -- '^(-+seed)(=.*)?$' "$word")
    or return 1
    switch "$parts[3]"
        case ''
            printf '%s\n' $parts[2] next
        case '='
            printf '%s\n' $parts[2]= next
        case '*'
            printf '%s\n' $parts[2]=0
    end
end

function __orsolan_cli_complete
    # The words before the cursor come unquoted, the one under it as typed.
    set -l tokens (commandline -opc)
    set -l partial (commandline -ct)
    set -l program $tokens[1]
    set -l args
    set -l masknext 0
    set -l flag
    for word in $tokens[2..-1]
        set flag (__orsolan_cli_seed_flag $word)
        if test $masknext -eq 1
            # The value of a seed flag. A seed flag or a lone "=" in its
            # place ("--seed = ab", "--seed --seed ab") passes the masking on.
            set -a args 0
            if not set -q flag[2]
                string match -qr -- '^=+$' "$word"; or set masknext 0
            end
        else if set -q flag[1]
            set -a args $flag[1]
            set -q flag[2]; and set masknext 1
        else
            set -a args $word
        end
    end

    set flag (__orsolan_cli_seed_flag (string replace -ra -- '[\'"\\\\]' '' "$partial"))
    if test $masknext -eq 1
        set partial 0
    else if set -q flag[1]
        set partial $flag[1]
    end
    command $program __complete $args $partial 2>/dev/null
end

complete -c orsolan-cli -f -a '(__orsolan_cli_complete)'
