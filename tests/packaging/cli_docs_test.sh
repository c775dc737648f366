#!/usr/bin/env bash
# The manual pages and the bash completion name every command and option that
# displayctl and display-emulator print in their --help.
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
# Man sources write a hyphen as \-.
man_text() { sed 's/\\-/-/g' "$packaging/man/$1.1"; }

commands=$("$displayctl" --help | awk '$1 == "displayctl" && $2 ~ /^[a-z]/ {print $2}' | sort -u)
[ -n "$commands" ] || fail "found no commands in displayctl --help"
for command in $commands; do
    man_text displayctl | grep -q "^\.B displayctl $command\$" ||
        fail "the displayctl manual page's synopsis lacks '$command'"
done
for option in $("$displayctl" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    man_text displayctl | grep -q -- "$option" || fail "the displayctl manual page lacks $option"
done

# What bash offers after "displayctl ".
completed=$(bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_WORDS=(displayctl ""); COMP_CWORD=1; COMP_LINE="displayctl "; COMP_POINT=${#COMP_LINE}
    _displayctl displayctl "" displayctl
    printf "%s\n" "${COMPREPLY[@]}"' _ "$packaging/displayctl.bash-completion" | grep -v '^-' | sort -u)
[ "$completed" = "$commands" ] ||
    fail "the completion offers '$(echo $completed)', displayctl --help names '$(echo $commands)'"

for option in $(QT_QPA_PLATFORM=offscreen "$emulator" --help 2>/dev/null |
    grep -o -- '--[a-z][a-z-]*' | grep -v -- '--help' | sort -u); do
    man_text display-emulator | grep -q -- "^\.B[IR]* $option\b" ||
        fail "the display-emulator manual page lacks $option"
done
[ "$problems" = 0 ] || exit 1
echo "cli_docs_test: $(echo $commands) and the emulator's options are documented and completed"
