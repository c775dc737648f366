#!/bin/sh
# Starts the program on a virtual X server and saves a PNG picture of its window.
#   tools/screenshot.sh [PROGRAM [OUTPUT [TITLE [ARGUMENT...]]]]
# PROGRAM defaults to build/interface_with_modbus, OUTPUT to docs/window.png,
# TITLE (the window's) to the main window's; the ARGUMENTs go to PROGRAM.
# SCREENSHOT_DELAY (seconds, default 0) is waited before the first picture,
# for a window that is mapped black a while before it paints.
# SCREENSHOT_SCREEN sets the virtual screen (default 1024x768x24).
# Needs the Debian packages xvfb, x11-utils (xdpyinfo), x11-apps (xwd) and
# netpbm (xwdtopnm, pnmtopng).
set -eu

if [ "${1:-}" = "--inside-x" ]; then
    program=$2
    output=$3
    title=$4
    shift 4
    dir=$(mktemp -d)
    starts=1
    QT_QPA_PLATFORM=xcb "$program" "$@" >"$dir/program.log" 2>&1 &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT

    sleep "${SCREENSHOT_DELAY:-0}"
    # Wait for the window; then, since it is mapped before it is painted, take
    # pictures until two in a row are the same.
    tries=0
    : >"$dir/previous.xwd"
    while :; do
        if ! kill -0 "$pid" 2>/dev/null; then
            # A loaded virtual server now and then refuses a client it would
            # take a moment later; that says nothing about the program.
            if [ "$starts" -lt 3 ] && grep -q "could not connect to display" "$dir/program.log"; then
                starts=$((starts + 1))
                sleep 0.5
                QT_QPA_PLATFORM=xcb "$program" "$@" >"$dir/program.log" 2>&1 &
                pid=$!
                continue
            fi
            echo "screenshot: $program ended before its window settled:" >&2
            cat "$dir/program.log" >&2
            exit 1
        fi
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "screenshot: no settled window \"$title\" after 20 s" >&2
            exit 1
        fi
        sleep 0.1
        xwd -silent -name "$title" >"$dir/current.xwd" 2>/dev/null || continue
        cmp -s "$dir/previous.xwd" "$dir/current.xwd" && break
        mv "$dir/current.xwd" "$dir/previous.xwd"
    done
    xwdtopnm -quiet "$dir/current.xwd" | pnmtopng -compression 9 >"$output"
    echo "screenshot: $output"
    exit 0
fi

program=${1:-build/interface_with_modbus}
output=${2:-docs/window.png}
title=${3:-Zivizivo do Vavuza}
[ $# -gt 3 ] && shift 3 || set --
if [ ! -x "$program" ]; then
    echo "screenshot: no program at $program; build it first" >&2
    exit 1
fi
for tool in Xvfb xdpyinfo xwd xwdtopnm pnmtopng; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "screenshot: $tool is missing (Debian packages: xvfb x11-utils x11-apps netpbm)" >&2
        exit 1
    fi
done
mkdir -p "$(dirname "$output")"
. "$(dirname "$0")/virtual-display.sh"
trap stop_virtual_display EXIT
if ! start_virtual_display "${SCREENSHOT_SCREEN:-1024x768x24}"; then
    echo "screenshot: the virtual X server did not start" >&2
    exit 1
fi
DISPLAY=$VIRTUAL_DISPLAY sh "$0" --inside-x "$program" "$output" "$title" "$@"
