#!/bin/sh
# emulator_language_test.sh EMULATOR LOCPATH: display-emulator speaks the
# locale's language in its usage errors, needs no display for them, and falls
# back to English when the locale is missing or its catalogue is broken.
set -u
emulator=$1
export LOCPATH=$2
status=0
fail() {
    echo "emulator_language_test: $*" >&2
    status=1
}
# check LANG EXPECTED-TEXT
check() {
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES \
        -u LANGUAGE LANG="$1" "$emulator" --verbose 2>&1 >/dev/null)
    code=$?
    [ "$code" -eq 2 ] || fail "LANG=$1: exit $code, not 2: $out"
    case "$out" in
    *"$2"*) ;;
    *) fail "LANG=$1: '$2' not in: $out" ;;
    esac
}
check C "unknown option '--verbose'"
check C.UTF-8 "unknown option '--verbose'"
check en_US.UTF-8 "unknown option '--verbose'"
check pt_BR.UTF-8 "opção desconhecida '--verbose'"
check pt_BR.UTF-8 "Tente 'display-emulator --help'."
check xx_XX.UTF-8 "unknown option '--verbose'"

# A broken catalogue beside a copy of the program: English, no crash.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$emulator" "$dir/display-emulator"
mkdir -p "$dir/locale/pt_BR/LC_MESSAGES"
printf '\336\22\4\225garbage that claims to be a catalogue' \
    >"$dir/locale/pt_BR/LC_MESSAGES/display-emulator.mo"
emulator=$dir/display-emulator
check pt_BR.UTF-8 "unknown option '--verbose'"
head -c 100000 /dev/urandom >"$dir/locale/pt_BR/LC_MESSAGES/display-emulator.mo"
check pt_BR.UTF-8 "unknown option '--verbose'"
[ "$status" -eq 0 ] && echo "emulator_language_test: all cases passed"
exit "$status"
