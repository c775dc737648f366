#!/usr/bin/env bash
# The program answers --help and --version on stdout without a window, and
# opens its window whatever else it is given.
#   terminal_answers_test.sh PROGRAM VERSION
set -euo pipefail
program=$1
version=$2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail() {
    echo "terminal_answers_test: $*" >&2
    exit 1
}

# No display at all: a QApplication would fail to start rather than answer.
for option in --help -h --version; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 \
        "$program" "$option" >"$out" 2>"$err" || status=$?
    [ "$status" -eq 0 ] || fail "$option exited $status: $(cat "$err")"
    [ ! -s "$err" ] || fail "$option wrote to stderr: $(cat "$err")"
    case "$option" in
    --version)
        [ "$(cat "$out")" = "interface_with_modbus $version" ] ||
            fail "--version printed '$(cat "$out")', not 'interface_with_modbus $version'"
        ;;
    *)
        [ "$(head -n 1 "$out")" = "Uso: interface_with_modbus" ] ||
            fail "$option's first line is '$(head -n 1 "$out")'"
        for word in --help --version; do
            grep -q -- "$word" "$out" || fail "$option does not describe $word"
        done
        ;;
    esac
done

# Anything else starts the window as before: still running when stopped.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$program" --not-an-option extra >"$out" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "with other arguments the program ended ($status): $(cat "$out")"
echo "terminal_answers_test: --help, -h and --version answer without a window"
