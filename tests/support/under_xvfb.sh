#!/bin/sh
# Runs a command on a virtual X server of its own, with Qt on it:
#   under_xvfb.sh COMMAND [ARGUMENT...]
# The server is started as the project's scripts start one
# (tools/virtual-display.sh) and stopped when the command ends; the
# command's status is kept. UNDER_XVFB_SCREEN sets its size (default
# 1024x768x24); UNDER_XVFB_WORK_AREA=X,Y,WIDTH,HEIGHT announces the part that
# windows may take, as a window manager does when a panel takes the rest
# (_NET_WORKAREA, Extended Window Manager Hints 1.5).
set -eu
. "$(dirname "$0")/../../tools/virtual-display.sh"
trap stop_virtual_display EXIT
if ! start_virtual_display "${UNDER_XVFB_SCREEN:-1024x768x24}"; then
    echo "under_xvfb: the virtual X server did not start" >&2
    exit 1
fi
if [ -n "${UNDER_XVFB_WORK_AREA:-}" ]; then
    DISPLAY=$VIRTUAL_DISPLAY xprop -root -format _NET_WORKAREA 32c \
        -set _NET_WORKAREA "$UNDER_XVFB_WORK_AREA"
fi
status=0
DISPLAY=$VIRTUAL_DISPLAY QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
