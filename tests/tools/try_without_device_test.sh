#!/usr/bin/env bash
# tools/try-without-device.sh puts the program's and the emulator's windows
# inside the screen without overlap: side by side on a wide screen, the
# emulator under the program (scaled down) on a 1280 x 800 one.
#   try_without_device_test.sh BUILD_DIR SOURCE_DIR
# Needs Xvfb (xvfb) and xwininfo and xdpyinfo (x11-utils).
set -euo pipefail
build=$1
source_dir=$2
fail() {
    echo "try_without_device_test: $*" >&2
    exit 1
}

if [ "${3:-}" = --inside-x ]; then
    expect=$4
    log=$(mktemp)
    BUILD_DIR="$build" bash "$source_dir/tools/try-without-device.sh" --no-build >"$log" 2>&1 &
    script=$!
    # The script's children are the emulator and the program; stopping them
    # by their parent ends the script, whose trap cleans up.
    trap 'pkill -P "$script" 2>/dev/null || true; wait "$script" 2>/dev/null || true; rm -f "$log"' EXIT
    read -r screen_width screen_height < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
    # "WIDTHxHEIGHT+X+Y" of each window once both are mapped and have kept
    # their place for a moment: a window is mapped before Qt has applied its
    # size and position, and a loaded machine shows that in-between state.
    program="" emulator="" seen=""
    for _ in $(seq 200); do
        kill -0 "$script" 2>/dev/null || fail "the script ended: $(cat "$log")"
        tree=$(xwininfo -root -tree)
        program=$(awk '/"Zivizivo do Vavuza":/ {print $(NF - 1); exit}' <<<"$tree")
        emulator=$(awk '/"display-emulator: / {print $(NF - 1); exit}' <<<"$tree")
        if [ -n "$program" ] && [ -n "$emulator" ]; then
            [ "$seen" = "$program $emulator" ] && break
            seen="$program $emulator"
            sleep 0.3
            continue
        fi
        sleep 0.1
    done
    [ -n "$program" ] && [ -n "$emulator" ] || fail "no two windows after 20 s: $(cat "$log")"
    IFS='x+' read -r pw ph px py <<<"$program"
    IFS='x+' read -r ew eh ex ey <<<"$emulator"
    where="${screen_width}x$screen_height: program $program, emulator $emulator"
    [ "$pw" -eq 910 ] && [ "$ph" -eq 380 ] || fail "$where: the program's window is not 910 x 380"
    for rect in "$px $py $pw $ph" "$ex $ey $ew $eh"; do
        read -r x y w h <<<"$rect"
        [ $((x + w)) -le "$screen_width" ] && [ $((y + h)) -le "$screen_height" ] ||
            fail "$where: a window reaches past the screen"
    done
    [ "$ex" -ge $((px + pw)) ] || [ "$ey" -ge $((py + ph)) ] || fail "$where: the windows overlap"
    case "$expect" in
    side) [ "$ey" -eq 0 ] && [ "$ew" -eq 684 ] || fail "$where: not side by side at full size" ;;
    below) [ "$ex" -eq 0 ] && [ "$ew" -lt 684 ] || fail "$where: not under the program, scaled" ;;
    esac
    echo "try_without_device_test: $where"
    exit 0
fi

for tool in Xvfb xwininfo xdpyinfo; do
    command -v "$tool" >/dev/null || fail "$tool is missing (Debian packages xvfb, x11-utils)"
done
# An X server of each size, started the one way the project's scripts start one.
. "$source_dir/tools/virtual-display.sh"
trap stop_virtual_display EXIT
for case in 1920x1080:side 1280x800:below; do
    start_virtual_display "${case%:*}x24" || fail "the virtual X server did not start"
    status=0
    DISPLAY=$VIRTUAL_DISPLAY bash "$0" "$build" "$source_dir" --inside-x "${case#*:}" || status=$?
    stop_virtual_display
    [ "$status" -eq 0 ] || exit "$status"
done
