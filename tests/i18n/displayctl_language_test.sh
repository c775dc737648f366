#!/usr/bin/env bash
# displayctl_language_test.sh DISPLAYCTL SOURCE_DIR LOCPATH: the same commands
# under each locale give the same exit status and the same errors, in English
# or in Brazilian Portuguese, with the system's reason in the same language;
# numbers follow LC_NUMERIC; a missing locale or a broken catalogue leaves
# English, never a crash or an empty text.
set -uo pipefail
displayctl=$1
source_dir=$2
export LOCPATH=$3
unset LANGUAGE LC_MESSAGES LC_NUMERIC LANG
status=0
fail() {
    echo "displayctl_language_test: $*" >&2
    status=1
}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
long_line=$(printf 'x%.0s' $(seq 40))

# The system's own words for a missing file under a locale, as another
# program of the system says them.
reason_enoent() { LC_ALL=$1 cat "$dir/none" 2>&1 | sed 's/^.*: //'; }

# row LOCALE EXIT EXPECTED-TEXT -- ARGUMENTS...: displayctl ARGUMENTS under
# LC_ALL=LOCALE exits with EXIT and says EXPECTED-TEXT on stderr.
row() {
    local locale=$1 want=$2 text=$3
    shift 4
    local err code
    err=$(LC_ALL=$locale "$displayctl" "$@" 2>&1 >/dev/null)
    code=$?
    [ "$code" -eq "$want" ] || fail "$locale $*: exit $code, not $want: $err"
    grep -qF -- "$text" <<<"$err" || fail "$locale $*: '$text' not in: $err"
}

en_reason=$(reason_enoent C.UTF-8)
pt_reason=$(reason_enoent pt_BR.UTF-8)
[ -n "$pt_reason" ] && [ "$pt_reason" != "$en_reason" ] ||
    fail "the system has no Portuguese reason ('$pt_reason' vs '$en_reason'): is libc-l10n installed?"

for locale in C C.UTF-8 en_US.UTF-8 xx_XX.UTF-8; do
    row "$locale" 2 "displayctl: unknown option '--verbose'" -- --verbose
    row "$locale" 2 "displayctl: Try 'displayctl --help'." -- --verbose
    row "$locale" 1 "displayctl: $dir/none.png: $en_reason" -- convert "$dir/none.png" "$dir/out.bin"
    row "$locale" 1 "displayctl: Could not connect to port /dev/ttyNone0: $en_reason" -- \
        send-text /dev/ttyNone0 a b
    row "$locale" 1 "displayctl: warning: line 1 has 40 characters; the device takes the first 32" -- \
        send-text /dev/ttyNone0 "$long_line" b
    row "$locale" 1 "displayctl: error (--strict): line 1 has 40 characters" -- \
        send-text --strict /dev/ttyNone0 "$long_line" b
    row "$locale" 2 "displayctl: unknown option '--fast'" -- prepare a b --fast
done
locale=pt_BR.UTF-8
row $locale 2 "displayctl: opção desconhecida '--verbose'" -- --verbose
row $locale 2 "displayctl: Tente 'displayctl --help'." -- --verbose
row $locale 1 "displayctl: $dir/none.png: $pt_reason" -- convert "$dir/none.png" "$dir/out.bin"
row $locale 1 "displayctl: Não foi possível conectar a porta /dev/ttyNone0: $pt_reason" -- \
    send-text /dev/ttyNone0 a b
row $locale 1 "displayctl: aviso: a linha 1 tem 40 caracteres; o dispositivo recebe os 32" -- \
    send-text /dev/ttyNone0 "$long_line" b
row $locale 1 "displayctl: erro (--strict): a linha 1 tem 40 caracteres" -- \
    send-text --strict /dev/ttyNone0 "$long_line" b
row $locale 2 "displayctl: opção desconhecida '--fast'" -- prepare a b --fast

# prepare's refusals, which its library words in Portuguese, in English too;
# and nothing of displayctl's under C has a Portuguese letter in it.
: >"$dir/empty.png"
printf 'hello\n' >"$dir/notes.txt"
printf '<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "b">]><svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">&a;</svg>' >"$dir/dtd.svg"
icon=$source_dir/packaging/icons/16.png
row C.UTF-8 1 "displayctl: $dir/empty.png: empty file" -- prepare "$dir/empty.png" "$dir/o.png"
row pt_BR.UTF-8 1 "displayctl: $dir/empty.png: arquivo vazio" -- prepare "$dir/empty.png" "$dir/o.png"
row C.UTF-8 1 "displayctl: $dir/notes.txt: not a picture in a readable format" -- prepare "$dir/notes.txt" "$dir/o.png"
row C.UTF-8 1 "displayctl: $dir/dtd.svg: the SVG declares entities (DTD), which are not read" -- \
    prepare "$dir/dtd.svg" "$dir/o.png"
row pt_BR.UTF-8 1 "displayctl: $dir/dtd.svg: o SVG declara entidades (DTD), o que não se lê" -- \
    prepare "$dir/dtd.svg" "$dir/o.png"
row C.UTF-8 2 "goes outside the picture, which has 16 x 16 pixels" -- prepare --crop 0,0,20,20 "$icon" "$dir/o.png"
row pt_BR.UTF-8 2 "sai da imagem, que tem 16 x 16 pixels" -- prepare --crop 0,0,20,20 "$icon" "$dir/o.png"
for args in "--verbose" "convert $dir/none.png $dir/o.bin" "convert $dir/notes.txt $dir/o.bin" \
    "send-image /dev/ttyNone0 $dir/notes.txt" "send-text /dev/ttyNone0 $long_line b" \
    "prepare $dir/empty.png $dir/o.png" "prepare $dir/notes.txt $dir/o.png" \
    "prepare $dir/dtd.svg $dir/o.png" "prepare --background red $icon $dir/o.png" \
    "prepare --fit x $icon $dir/o.png" "prepare $icon $dir/o.png" "convert --help" \
    "send-image --help" "send-text --help" "list-ports --help" "prepare --help" "--help"; do
    # shellcheck disable=SC2086 # the words are the arguments
    said=$(LC_ALL=C.UTF-8 "$displayctl" $args 2>&1)
    LC_ALL=C.UTF-8 grep -q '[ãâáàçéêíóôõúÃÂÁÀÇÉÊÍÓÔÕÚ]' <<<"$said" &&
        fail "C.UTF-8 displayctl $args: Portuguese in: $said"
done

# Numbers: prepare's summary line, by LC_NUMERIC whatever the words' language.
picture=$source_dir/packaging/icons/64.png
summary() { env "$@" "$displayctl" prepare "$picture" "$dir/out.png" 2>&1 >/dev/null; }
grep -qE 'colours; CIEDE2000 against the fitted input: [0-9]+\.[0-9]{2} per pixel' <<<"$(summary LC_ALL=C.UTF-8)" ||
    fail "C.UTF-8: prepare's summary: $(summary LC_ALL=C.UTF-8)"
grep -qE 'cores; CIEDE2000 em relação à entrada ajustada: [0-9]+,[0-9]{2} por pixel' <<<"$(summary LC_ALL=pt_BR.UTF-8)" ||
    fail "pt_BR.UTF-8: prepare's summary: $(summary LC_ALL=pt_BR.UTF-8)"
grep -qE 'against the fitted input: [0-9]+,[0-9]{2} per pixel' <<<"$(summary LANG=C.UTF-8 LC_NUMERIC=pt_BR.UTF-8)" ||
    fail "LC_NUMERIC=pt_BR.UTF-8 alone: prepare's summary: $(summary LANG=C.UTF-8 LC_NUMERIC=pt_BR.UTF-8)"
grep -qE 'em relação à entrada ajustada: [0-9]+\.[0-9]{2} por pixel' <<<"$(summary LANG=pt_BR.UTF-8 LC_NUMERIC=C)" ||
    fail "LC_NUMERIC=C under pt_BR: prepare's summary: $(summary LANG=pt_BR.UTF-8 LC_NUMERIC=C)"

# A broken catalogue beside a copy of the program: English, no crash.
cp "$displayctl" "$dir/displayctl"
mkdir -p "$dir/locale/pt_BR/LC_MESSAGES"
displayctl=$dir/displayctl
for garbage in "printf '\336\22\4\225garbage that claims to be a catalogue'" \
    "head -c 100000 /dev/urandom" "printf ''"; do
    eval "$garbage" >"$dir/locale/pt_BR/LC_MESSAGES/displayctl.mo"
    row pt_BR.UTF-8 2 "displayctl: unknown option '--verbose'" -- --verbose
    row pt_BR.UTF-8 1 "displayctl: Could not connect to port /dev/ttyNone0: " -- send-text /dev/ttyNone0 a b
done
[ "$status" -eq 0 ] && echo "displayctl_language_test: all rows passed"
exit "$status"
