#!/usr/bin/env bash
# The emulator against a real Modbus master, Debian's mbpoll, on the path
# --link gives it: writes answered as before, the text and image registers
# read back with the values written, anything else answered with the
# exception a slave gives; the link gone however the emulator ends, and a
# path that is taken refused, in English and in Portuguese.
#   emulator_master_test.sh DISPLAY_EMULATOR LOCPATH
set -euo pipefail
emulator=$1
locales=$2
dir=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
fail() {
    echo "emulator_master_test: $*" >&2
    [ -f "$dir/log" ] && sed 's/^/  emulator: /' "$dir/log" >&2
    exit 1
}

# start LINK [OPTION...]: the emulator without a window, until it names its port.
start() {
    : >"$dir/out"
    "$emulator" --no-window --link "$1" "${@:2}" >"$dir/out" 2>"$dir/log" &
    pid=$!
    for _ in $(seq 100); do
        grep -q '^PORT /' "$dir/out" && break
        kill -0 "$pid" 2>/dev/null || fail "the emulator ended before naming its port"
        sleep 0.1
    done
    port=$(awk '/^PORT /{print $2}' "$dir/out")
    [ -n "$port" ] || fail "no port named"
}

# stop SIGNAL: ends the emulator; the link must be gone.
stop() {
    kill -s "$1" "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
    [ ! -e "$link" ] && [ ! -L "$link" ] || fail "the link is still there after SIG$1"
}

# mbpoll as slave 1 at the device's line settings, PDU addresses, once.
master() {
    mbpoll -m rtu -b 115200 -P none -a 1 -0 -1 -o 1 "$@" 2>&1
}

link=$dir/display
start "$link"
[ -L "$link" ] && [ "$(readlink "$link")" = "$port" ] || fail "$link is not a link to $port"

# Writes, as before: the text-write value, then two registers of the block.
master -r 12901 "$link" 1 >"$dir/mbpoll" || fail "write to 12901 failed: $(cat "$dir/mbpoll")"
master -r 16000 "$link" 16706 17220 >"$dir/mbpoll" ||
    fail "write to 16000 failed: $(cat "$dir/mbpoll")"

# read FIRST COUNT: the values mbpoll reads, one a line.
read_values() {
    master -r "$1" -c "$2" "$link" >"$dir/mbpoll" || fail "read of $2 from $1 failed: $(cat "$dir/mbpoll")"
    sed -n 's/^\[[0-9]*\]:[[:space:]]*\(-\{0,1\}[0-9]*\).*/\1/p' "$dir/mbpoll" | tr '\n' ' '
}
[ "$(read_values 16000 2)" = "16706 17220 " ] || fail "16000-16001 read back as: $(cat "$dir/mbpoll")"
[ "$(read_values 12901 1)" = "1 " ] || fail "12901 read back as: $(cat "$dir/mbpoll")"
[ "$(read_values 27001 1)" = "0 " ] || fail "27001 read back as: $(cat "$dir/mbpoll")"
values=$(read_values 16000 32)
[ "$(wc -w <<<"$values")" -eq 32 ] || fail "a read of the whole block gave: $(cat "$dir/mbpoll")"

# refused WHAT EXCEPTION-TEXT MBPOLL-OPTION...: mbpoll reports the slave's
# exception (its exit status says so for reads only).
refused() {
    local what=$1 said=$2
    shift 2
    master "$@" "$link" >"$dir/mbpoll" || true
    grep -qi "$said" "$dir/mbpoll" || fail "$what: no '$said' in: $(cat "$dir/mbpoll")"
}
refused "a read outside the known registers" "illegal data address" -r 100
refused "a read past the text block" "illegal data address" -r 16030 -c 3
refused "a read across two ranges" "illegal data address" -r 12901 -c 2
refused "a read of input registers" "illegal function" -t 3 -r 16000
refused "a read of coils" "illegal function" -t 0 -r 0
refused "a report of the slave's identity" "illegal function" -u

for logged in "read-holding 16000 x32" "exception 2" "exception 1" "text \"ABCD\" \"\""; do
    grep -qF "$logged" "$dir/log" || fail "the log lacks '$logged'"
done
grep -q garbage "$dir/log" && fail "a request was taken for garbage"
stop TERM

start "$link"
stop INT
start "$link"
stop HUP
# An ending of its own: the line dropped after a request's worth of bytes.
start "$link" --drop-after 8
master -r 12901 "$link" >/dev/null || true
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the emulator did not end when its line dropped"
wait "$pid" 2>/dev/null || true
pid=""
[ ! -L "$link" ] || fail "the link is still there after the emulator ended"

# refuse LANG TEXT: a taken path ends the emulator at once with TEXT.
refuse() {
    local said status=0
    said=$(LOCPATH=$locales LC_ALL=$1 "$emulator" --no-window --link "$link" 2>&1 >/dev/null) ||
        status=$?
    [ "$status" -eq 1 ] || fail "LC_ALL=$1, $(stat -c %F "$link" 2>/dev/null): exit $status, not 1"
    grep -qF "$2" <<<"$said" || fail "LC_ALL=$1: '$2' not in: $said"
}
echo "keep me" >"$link"
refuse C "$link exists and is not the emulator's link; remove it or choose another path"
refuse pt_BR.UTF-8 "$link já existe e não é o link do emulador; remova-o ou escolha outro caminho"
[ "$(cat "$link")" = "keep me" ] || fail "the file at the path was changed"
rm "$link"
ln -s /dev/null "$link"
refuse C "exists and is not the emulator's link"
[ "$(readlink "$link")" = /dev/null ] || fail "another link at the path was changed"
rm "$link"
link=$dir/no/such/folder/display
refuse C "cannot make the link $link: No such file or directory"
refuse pt_BR.UTF-8 "não foi possível criar o link $link"
echo "emulator_master_test: mbpoll read, wrote and was refused as from a slave; the link came and went"
