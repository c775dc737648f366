#!/bin/sh
# Runs a command on a virtual X server of its own, with Qt on it:
#   under_xvfb.sh COMMAND [ARGUMENT...]
# The server picks a free display itself and says which (-displayfd), and is
# stopped by its PID when the command ends; the command's status is kept.
set -eu
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$number"' EXIT
tries=0
while [ ! -s "$number" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "under_xvfb: the virtual X server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
status=0
DISPLAY=":$(cat "$number")" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
