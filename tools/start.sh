#!/usr/bin/env bash
# Set up, build the program and start it, then build its tools (displayctl
# and the emulator) while the window is open: on a fresh machine the window
# comes first and the tools a little later. No tests are built.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing
configure
build interface_with_modbus

"$BUILD_DIR/interface_with_modbus" "$@" &
window=$!
# A script's background job ignores Ctrl-C, so pass it on to the window.
trap 'kill "$window" 2>/dev/null; exit 130' INT TERM HUP
log="$BUILD_DIR/tools-build.log"
if (
    renice -n 10 -p "$BASHPID" >/dev/null
    build "${TOOL_TARGETS[@]}"
) >"$log" 2>&1; then
    echo "displayctl and display-emulator are ready in $BUILD_DIR"
else
    echo "start.sh: displayctl and display-emulator did not build; see $log" >&2
fi
wait "$window"
