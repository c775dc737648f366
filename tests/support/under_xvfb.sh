#!/bin/sh
# Runs a command on a virtual X server of its own, with Qt on it:
#   under_xvfb.sh COMMAND [ARGUMENT...]
# The server is started as the project's scripts start one
# (tools/virtual-display.sh) and stopped when the command ends; the
# command's status is kept.
set -eu
. "$(dirname "$0")/../../tools/virtual-display.sh"
trap stop_virtual_display EXIT
if ! start_virtual_display 1024x768x24; then
    echo "under_xvfb: the virtual X server did not start" >&2
    exit 1
fi
status=0
DISPLAY=$VIRTUAL_DISPLAY QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
