#!/usr/bin/env bash
# The manual pages, in each language, and the bash completion name every
# command and option that displayctl and display-emulator print in their
# --help, and displayctl's pages every exit status.
#   cli_docs_test.sh DISPLAYCTL DISPLAY_EMULATOR SOURCE_DIR LOCPATH
set -euo pipefail
displayctl=$1
emulator=$2
packaging=$3/packaging
export LOCPATH=$4
unset LANGUAGE LC_MESSAGES LANG
problems=0
fail() {
    echo "cli_docs_test: $*" >&2
    problems=$((problems + 1))
}
# Man sources write a hyphen as \-. Read once: grep -q on a pipe would stop
# reading early, and pipefail would take sed's broken pipe for a failure.
man_text() { sed 's/\\-/-/g' "$packaging/man/$1.1"; }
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

# check_language LOCALE PAGE COMMANDS OPTIONS EXITS: displayctl's help under
# LOCALE, whose headings are COMMANDS, OPTIONS and EXITS, against the manual
# page PAGE.
check_language() {
    local locale=$1 page=$2 commands_heading=$3 options_heading=$4 exits_heading=$5
    local man commands command help_options option status completed
    man=$(man_text "$page")
    dctl() { LC_ALL=$locale "$displayctl" "$@"; }
    commands=$(dctl --help | awk -v h="$commands_heading" '$0 == h {on = 1; next} on && NF == 0 {on = 0} on {print $1}' | sort)
    [ -n "$commands" ] || { fail "$locale: found no commands in displayctl --help"; return; }
    [ "$(complete_words "" | grep -v '^-')" = "$commands" ] ||
        fail "$locale: the completion's commands differ from displayctl --help's: $(echo $commands)"
    [ "$(complete_words "-")" = "$(dctl --help | sed -n "/^$options_heading/,\$p" | options_of)" ] ||
        fail "$locale: the completion's options before a command differ from displayctl --help's"

    for command in $commands; do
        grep -q "^\.B displayctl $command\$" <<<"$man" ||
            fail "the manual page $page's synopsis lacks '$command'"
        help_options=$(dctl "$command" --help | sed -n "/^$options_heading/,\$p" | options_of)
        [ -n "$help_options" ] || fail "$locale: found no options in displayctl $command --help"
        for option in $help_options; do
            grep -q -- "$option\b" <<<"$man" ||
                fail "the manual page $page lacks $command's $option"
        done
        # Every exit status that the command's help tells has its entry in the page.
        for status in $(dctl "$command" --help | sed -n "/^$exits_heading/,\$p" | grep -oE '\b[0-9]+\b' | sort -u); do
            grep -q "^\.B $status\$" <<<"$man" ||
                fail "the manual page $page's exit statuses lack $command's $status"
        done
        completed=$(complete_words "$command" "-")
        [ "$completed" = "$help_options" ] ||
            fail "the completion offers '$(echo $completed)' for $command, its --help names '$(echo $help_options)'"
    done
    checked="$checked $locale:$(echo $commands | wc -w)"
}
checked=""
check_language C.UTF-8 displayctl "Commands:" "Options:" "Exit status:"
check_language pt_BR.UTF-8 pt_BR/displayctl "Comandos:" "Opções:" "Saída:"

for page in display-emulator pt_BR/display-emulator; do
    emulator_man=$(man_text "$page")
    for option in $(QT_QPA_PLATFORM=offscreen "$emulator" --help 2>/dev/null | options_of |
        grep -v -- '^-h$\|--help'); do
        grep -q -- "^\.B[IR]* $option\b" <<<"$emulator_man" ||
            fail "the manual page $page lacks $option"
    done
done
[ "$problems" = 0 ] || exit 1
echo "cli_docs_test: the commands ($checked), their options and the emulator's are documented and completed"
