#!/usr/bin/env bash
# Set up, build the program and start it, then build the other programs
# (the `programs` target: preparar-imagem, which the file dialog's
# "Preparar…" starts, displayctl and the emulator) while the window is open:
# on a fresh machine the window comes first and the rest a little later
# (preparar-imagem before the window would about double the build before it:
# docs/performance.md). No tests are built.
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
: >"$log"
# ninja's last "[done/all]" in the log: the build's step and its number of steps.
tools_progress() {
    awk -F'[][/]' '/^\[[0-9]+\/[0-9]+\]/ {n = $2; m = $3} END {if (m) print "step " n " of " m}' "$log"
}
label="Building the other programs"
[ -t 1 ] || echo "$label (output in $log)..."
progress_start "$label" tools_progress
start=$SECONDS
if (
    renice -n 10 -p "$BASHPID" >/dev/null
    build programs
) >"$log" 2>&1; then
    progress_stop
    echo "The other programs are ready in $BUILD_DIR ($((SECONDS - start)) s)"
else
    progress_stop
    echo "start.sh: the other programs did not build; see $log" >&2
fi
wait "$window"
