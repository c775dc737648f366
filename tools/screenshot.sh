#!/bin/sh
# Starts the program on a virtual X server and saves a PNG picture of its window.
#   tools/screenshot.sh [PROGRAM [OUTPUT [TITLE [ARGUMENT...]]]]
# PROGRAM defaults to build/interface_with_modbus, OUTPUT to docs/window.png,
# TITLE (the window's) to the main window's; the ARGUMENTs go to PROGRAM.
# SCREENSHOT_DELAY (seconds, default 0) is waited before the first picture,
# for a window that is mapped black a while before it paints.
# Needs the Debian packages xvfb, x11-apps (xwd) and netpbm (xwdtopnm, pnmtopng).
set -eu

if [ "${1:-}" = "--inside-x" ]; then
    program=$2
    output=$3
    title=$4
    shift 4
    dir=$(mktemp -d)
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
for tool in Xvfb xwd xwdtopnm pnmtopng; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "screenshot: $tool is missing (Debian packages: xvfb x11-apps netpbm)" >&2
        exit 1
    fi
done
mkdir -p "$(dirname "$output")"
# The server picks a free display itself and says which (-displayfd): two
# tests that start one at the same time never take the same number, as they
# can with xvfb-run -a, which looks for a free one before starting it.
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$number"' EXIT
tries=0
while [ ! -s "$number" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "screenshot: the virtual X server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$(cat "$number")" sh "$0" --inside-x "$program" "$output" "$title" "$@"
