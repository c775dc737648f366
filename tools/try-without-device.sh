#!/usr/bin/env bash
# Try the program without a device: the display emulator plays the device on
# a pseudo-terminal, and the program starts beside it. Connect the program to
# the port the emulator names (shown here and under the emulator's screen).
#   tools/try-without-device.sh [--no-build]
# --no-build starts what build/ already holds, without set-up or build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
if [ "${1:-}" != --no-build ]; then
    # xdpyinfo (x11-utils) tells the screen's size.
    install_missing x11-utils
    configure
    build programs
fi

# Where the windows go. The program's (910 x 380) at the top left; the
# emulator's (684 x 408) to its right when the screen is wide enough, else
# under it, scaled down as far as the screen's height needs. Without
# xdpyinfo the screen is taken for 1280 x 800, which fits any larger one.
# Qt reads -qwindowgeometry itself, in pixels of the scaled window; a Wayland
# desktop places windows its own way.
program_width=910 program_height=380
emulator_width=684 emulator_height=408
frame=40 # about a title bar and borders
panel=40 # about a desktop's panel
read -r screen_width screen_height < <(
    xdpyinfo 2>/dev/null | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]; exit}'
) || true
screen_width=${screen_width:-1280}
screen_height=${screen_height:-800}
scale=1
if [ $((program_width + frame + emulator_width)) -le "$screen_width" ]; then
    emulator_place="+$((program_width + frame))+0"
else
    top=$((program_height + frame))
    room=$((screen_height - top - frame - panel))
    if [ "$room" -lt "$emulator_height" ]; then
        # In twentieths, no smaller than half size.
        twentieths=$((room * 20 / emulator_height))
        [ "$twentieths" -ge 10 ] || twentieths=10
        scale=$(awk -v t="$twentieths" 'BEGIN {printf "%.2f", t / 20}')
        top=$((top * 20 / twentieths))
    fi
    emulator_place="+0+$top"
fi

run_dir=$(mktemp -d)
QT_SCALE_FACTOR=$scale "$BUILD_DIR/display-emulator" -qwindowgeometry "$emulator_place" \
    >"$run_dir/port" &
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
