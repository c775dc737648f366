#!/usr/bin/env bash
# Try the program without a device: the display emulator plays the device on
# a pseudo-terminal, and the program starts beside it. Connect the program to
# the port the emulator names (shown here and under the emulator's screen).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing
configure
build "${PROGRAM_TARGETS[@]}"

run_dir=$(mktemp -d)
# The program's window is 910 pixels wide: the emulator's goes to its right.
# Qt reads -qwindowgeometry itself; a Wayland desktop places windows its own way.
"$BUILD_DIR/display-emulator" -qwindowgeometry +940+0 >"$run_dir/port" &
emulator=$!
trap 'kill "$emulator" 2>/dev/null || true; rm -rf "$run_dir"' EXIT

port=""
for _ in $(seq 100); do
    port=$(awk '/^PORT /{print $2; exit}' "$run_dir/port")
    [ -n "$port" ] && break
    kill -0 "$emulator" 2>/dev/null || { echo "The emulator did not start." >&2; exit 1; }
    sleep 0.1
done
[ -n "$port" ] || { echo "The emulator named no port." >&2; exit 1; }

cat <<MSG

  The display emulator plays the device on:   $port

  In the program, type that path in the port selector, press Conectar,
  then choose a 342 x 134 PNG, Carregar Imagem, Enviar Imagem, type two
  lines and press Enviar. The emulator's window shows what the device would.

MSG
"$BUILD_DIR/interface_with_modbus" -qwindowgeometry +0+0
