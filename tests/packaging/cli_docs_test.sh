#!/usr/bin/env bash
# The manual pages and the bash completion name every command and option that
# displayctl and display-emulator print in their --help, and the manual page
# every exit status.
#   cli_docs_test.sh DISPLAYCTL DISPLAY_EMULATOR SOURCE_DIR
set -euo pipefail
displayctl=$1
emulator=$2
packaging=$3/packaging
problems=0
fail() {
    echo "cli_docs_test: $*" >&2
    problems=$((problems + 1))
}
# Man sources write a hyphen as \-. Read once: grep -q on a pipe would stop
# reading early, and pipefail would take sed's broken pipe for a failure.
man_text() { sed 's/\\-/-/g' "$packaging/man/$1.1"; }
displayctl_man=$(man_text displayctl)
emulator_man=$(man_text display-emulator)
# Options stand at the start of a help line's words, not inside them (by-id).
options_of() { grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]*//' | sort -u; }

# What bash offers for the words given, the last being the one completed.
complete_words() {
    bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        shift
        COMP_WORDS=(displayctl "$@"); COMP_CWORD=$#
        COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
        _displayctl displayctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$packaging/displayctl.bash-completion" "$@" | sort -u
}

# The commands are listed under "Comandos:" in the main help.
commands=$("$displayctl" --help | awk '/^Comandos:/ {on = 1; next} on && NF == 0 {on = 0} on {print $1}' | sort)
[ -n "$commands" ] || fail "found no commands in displayctl --help"
[ "$(complete_words "" | grep -v '^-')" = "$commands" ] ||
    fail "the completion's commands differ from displayctl --help's: $(echo $commands)"
[ "$(complete_words "-" )" = "$("$displayctl" --help | sed -n '/^Opções:/,$p' | options_of)" ] ||
    fail "the completion's options before a command differ from displayctl --help's"

for command in $commands; do
    grep -q "^\.B displayctl $command\$" <<<"$displayctl_man" ||
        fail "the displayctl manual page's synopsis lacks '$command'"
    help_options=$("$displayctl" "$command" --help | sed -n '/^Opções:/,$p' | options_of)
    for option in $help_options; do
        grep -q -- "$option\b" <<<"$displayctl_man" ||
            fail "the displayctl manual page lacks $command's $option"
    done
    # Every exit status that the command's help tells has its entry under SAÍDA.
    for status in $("$displayctl" "$command" --help | sed -n '/^Saída:/,$p' | grep -oE '\b[0-9]+\b' | sort -u); do
        grep -q "^\.B $status\$" <<<"$displayctl_man" ||
            fail "the displayctl manual page's exit statuses lack $command's $status"
    done
    completed=$(complete_words "$command" "-")
    [ "$completed" = "$help_options" ] ||
        fail "the completion offers '$(echo $completed)' for $command, its --help names '$(echo $help_options)'"
done

for option in $(QT_QPA_PLATFORM=offscreen "$emulator" --help 2>/dev/null | options_of |
    grep -v -- '^-h$\|--help'); do
    grep -q -- "^\.B[IR]* $option\b" <<<"$emulator_man" ||
        fail "the display-emulator manual page lacks $option"
done
[ "$problems" = 0 ] || exit 1
echo "cli_docs_test: $(echo $commands), their options and the emulator's are documented and completed"
