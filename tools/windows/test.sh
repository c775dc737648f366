#!/usr/bin/env bash
# The Windows build under wine, end to end (a stage of tools/test.sh):
#   bash tools/windows/test.sh
# Builds what build.sh builds (on a warm cache only this project), then, in
# the cache's wine prefix, with wine's COM5 pointed at the pseudo-terminal
# of the Linux display-emulator:
# - displayctl.exe list-ports lists COM5;
# - displayctl.exe send-image and send-text reach the emulator, whose
#   snapshot must equal the one the Linux displayctl gives for the same
#   picture and lines;
# - displayctl.exe prepare draws an SVG and refuses one that costs more
#   than its CPU time;
# - a line pulled during send-image (COM7, an emulator that drops it) is
#   reported as disconnected;
# - a second holder of COM5 is refused as busy;
# - the installer installs silently, the installed interface_with_modbus.exe
#   opens its 910 x 380 window, and clicks and keys connect it to COM5 and
#   send two lines typed into it, which the emulator shows as the Linux
#   build's displayctl makes it; the uninstaller removes the folder again.
# Without the cross-built Qt in the cache it says so and does nothing.
# KEEP_WORK=1 keeps the work folder (the emulators' logs and screens).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build.sh"
. "$ROOT/tools/virtual-display.sh"

if [ ! -f "$WINDOWS_QT/.qtbase-complete" ]; then
    echo "skipped: run tools/windows/build.sh first"
    exit 0
fi

windows_build
LINUX_BUILD="${BUILD_DIR_LINUX:-$ROOT/build}"
(
    BUILD_DIR=$LINUX_BUILD
    configure
    cmake --build "$LINUX_BUILD" --target display-emulator displayctl >/dev/null
)

work=$(mktemp -d "${TMPDIR:-/tmp}/windows-test.XXXXXX")
pids=()
export WINEPREFIX="$WINDOWS_CACHE/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# displayctl's English texts, whatever the machine's language.
export LANGUAGE=C
# One X display for every wine program from the first on: the first that
# draws anything (the SVG's child, the installer) starts wine's desktop
# process, and a desktop started without a display keeps every later window
# of the session off the screen.
start_virtual_display 1280x800x24
export DISPLAY=$VIRTUAL_DISPLAY
finish() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    wine reg delete 'HKLM\Software\Wine\Ports' /v COM5 /f >/dev/null 2>&1 || true
    wine reg delete 'HKLM\Software\Wine\Ports' /v COM7 /f >/dev/null 2>&1 || true
    stop_virtual_display
    wineserver -k 2>/dev/null || true
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap finish EXIT

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

# wait_for FILE: until it exists, at most 20 s.
wait_for() {
    local tries=0
    while [ ! -e "$1" ] && [ "$tries" -lt 200 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -e "$1" ]
}

# emulator NAME [OPTION...]: a Linux display-emulator whose pty is
# $work/NAME, its screen in $work/NAME.png.
emulator() {
    local name=$1
    shift
    "$LINUX_BUILD/display-emulator" --no-window --link "$work/$name" \
        --snapshot "$work/$name.png" "$@" >"$work/$name.log" 2>&1 &
    pids+=($!)
    wait_for "$work/$name"
}

# The picture and the lines, once through Linux displayctl as the reference.
ppmpat -madras 342 134 2>/dev/null | pnmtopng >"$work/picture.png"
emulator reference
"$LINUX_BUILD/displayctl" send-image -q "$work/reference" "$work/picture.png"
"$LINUX_BUILD/displayctl" send-text -q "$work/reference" "Olá, operador" "Linha dois"
cp "$work/reference.png" "$work/expected.png"

# COM5 is the emulator's pty; the wine server reads the ports when it starts.
# Wine gives the machine's /dev/ttyS* the first free COM names. On a machine
# whose ttyS0 has no line behind it, wine never finishes a QSerialPort open
# there: the probe is given up after its timeout, but as COM1, the first one
# probed, its thread kept the program busy. COM1 to COM4 stay empty, so it
# comes after COM5. Arial is Liberation Sans, of the same widths, as on a
# Linux desktop; with wine's own fonts (fonts-wine) for the rest, the window
# is laid out as on Windows.
emulator line
# COM7: a device whose line goes in the middle of the upload.
emulator pulled --drop-after 20000
wineserver -k 2>/dev/null || true
for number in 1 2 3 4; do
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$number" /t REG_SZ /d "" /f >/dev/null
done
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d "Liberation Sans" /f \
    >/dev/null
wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$(readlink -f "$work/line")" /f \
    >/dev/null
wine reg add 'HKLM\Software\Wine\Ports' /v COM7 /t REG_SZ /d "$(readlink -f "$work/pulled")" /f \
    >/dev/null
wineserver -k 2>/dev/null || true
wineserver -p >/dev/null 2>&1
wine wineboot >/dev/null 2>&1 || true

displayctl=("$DEPLOY/displayctl.exe")
check "list-ports lists COM5" \
    sh -c 'wine "$1" list-ports </dev/null 2>&1 | tr -d "\r" | grep -qx COM5' _ "${displayctl[@]}"
check "send-image reaches the emulator" \
    wine "${displayctl[@]}" send-image -q COM5 "Z:$work/picture.png" </dev/null
check "send-text reaches the emulator" \
    wine "${displayctl[@]}" send-text -q COM5 "Olá, operador" "Linha dois" </dev/null
check "the emulator shows what the Linux build shows" cmp -s "$work/line.png" "$work/expected.png"

# The line pulled under the upload: the write fails, and send-image says so.
pulled_line_is_reported() {
    local said
    if said=$(wine "${displayctl[@]}" send-image COM7 "Z:$work/picture.png" </dev/null 2>&1); then
        return 1
    fi
    echo "$said" | tr -d '\r' | grep -q "Port disconnected." &&
        ! grep -q "image complete" "$work/pulled.log"
}
check "a line pulled during send-image is reported" pulled_line_is_reported

# prepare's decoding child draws an SVG (offscreen, in its job), and ends
# one whose drawing costs more than its CPU time: many paths, each across
# the whole frame.
printf "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 40'><rect width='50' height='40' fill='red'/></svg>" \
    >"$work/logo.svg"
draws_svg() {
    wine "${displayctl[@]}" prepare "Z:$work/logo.svg" "Z:$work/logo.png" </dev/null >/dev/null 2>&1 &&
        [ -s "$work/logo.png" ]
}
check "prepare draws an SVG" draws_svg
awk 'BEGIN {
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 400\">"
    for (i = 0; i < 66700; i++)
        printf "<path d=\"M%d 0 L1000 400 L0 400 L10 20 L900 30 L20 390 L980 10 L500 400 Z\" fill=\"#%06x\" fill-opacity=\"0.5\"/>", i % 1000, (i * 40503) % 16777216
    print "</svg>"
}' >"$work/paths.svg"
over_budget() {
    local said
    if said=$(wine "${displayctl[@]}" prepare "Z:$work/paths.svg" "Z:$work/paths.png" </dev/null 2>&1); then
        return 1
    fi
    echo "$said" | tr -d '\r' | grep -q "needs more time or memory than allowed"
}
check "an SVG that costs more than its CPU time is over budget" over_budget

# A second holder: while one displayctl sends, another is refused as busy.
wine "${displayctl[@]}" send-image -q --settle-ms 3000 COM5 "Z:$work/picture.png" \
    </dev/null >/dev/null 2>&1 &
holder=$!
pids+=("$holder")
sleep 1.5
# refused_as_busy LANGUAGE WORDS: a second holder fails, saying WORDS.
refused_as_busy() {
    local said
    if said=$(LANGUAGE=$1 wine "${displayctl[@]}" send-text COM5 a b </dev/null 2>&1); then
        return 1
    fi
    echo "$said" | tr -d '\r' | grep -q "$2"
}
check "a second holder of COM5 is refused as busy" \
    refused_as_busy C "the port is in use by another program"
check "... in Portuguese too" refused_as_busy pt_BR "a porta está em uso por outro programa"
wait "$holder" || true

# The installer, silently, per user; the installed program opens its window.
check "the installer installs silently" wine "$INSTALLER" /S </dev/null
installed="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/interface_with_modbus"
check "the program is installed" test -f "$installed/interface_with_modbus.exe"
start=$(date +%s.%N)
wine "$installed/interface_with_modbus.exe" </dev/null >"$work/window.log" 2>&1 &
program=$!
pids+=("$program")
window_geometry=
window_opened() {
    local tries=0
    while [ "$tries" -lt 600 ]; do
        window_geometry=$(xwininfo -root -tree 2>/dev/null | grep '"Zivizivo do Vavuza"' | head -n 1)
        [ -n "$window_geometry" ] && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}
check "the installed program opens its window" window_opened
if [ -z "$window_geometry" ]; then
    echo "wine's processes, the program's among them:"
    winedbg --command "info process" 2>/dev/null | tr -d '\r' | sed 's/^/  /' || true
    xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | sed 's/^/  /' | head -n 20 || true
fi
echo "window of the installed program after $(echo "$(date +%s.%N) - $start" | bc) s"
echo "$window_geometry"
check "the window is 910 x 380" sh -c 'echo "$1" | grep -q " 910x380+"' _ "$window_geometry"

# The operator's road for the text, by clicks where the window's layout puts
# the controls (wine's fonts as above): connect to COM5, the only port the
# list has, type the two lines, send them. The emulator's screen must be the
# reference's after the same picture and lines.
"$LINUX_BUILD/displayctl" send-text -q "$work/reference" "Linha um" "Linha dois"
cp "$work/reference.png" "$work/expected-window.png"
window=$(xdotool search --name "Zivizivo do Vavuza" | head -n 1)
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
sleep 2
click 355 12 # "Conectar"
sleep 5
click 185 267 # "txt_1"
xdotool type --delay 50 "Linha um"
click 185 297 # "txt_2"
xdotool type --delay 50 "Linha dois"
click 180 324 # "Enviar"
window_sent_text() {
    local tries=0
    while [ "$tries" -lt 100 ]; do
        cmp -s "$work/line.png" "$work/expected-window.png" && return 0
        sleep 0.2
        tries=$((tries + 1))
    done
    return 1
}
check "the window's text reaches the emulator" window_sent_text
kill "$program" 2>/dev/null || true
wine "$installed/desinstalar.exe" /CurrentUser /S </dev/null || true
# The uninstaller runs from a copy of itself in the temporary folder.
sleep 3
check "the uninstaller removes the folder" test ! -e "$installed"

if [ "$failures" -ne 0 ]; then
    echo "$failures Windows checks failed" >&2
    exit 1
fi
echo "Every Windows check passed"
