#!/usr/bin/env bash
# Installs what the project needs from Debian's packages (when missing) and
# builds it into build/. Sourced by start.sh, test.sh and package.sh.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# What building and running the programs need.
# Liberation Sans stands in for the window's "Arial"; DejaVu gives the
# buttons their sans-serif face: without it fontconfig's sans-serif becomes
# Liberation Mono and the window grows to 915 pixels.
RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins qt6-translations-l10n
    libmodbus-dev libpng-dev zlib1g-dev gettext
    libimagequant-dev qt6-image-formats-plugins qt6-svg-dev
    fonts-liberation2 fonts-dejavu-core
)

# What the tests, the benchmarks and the Debian package need on top.
TEST_PACKAGES=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    socat xvfb xauth x11-apps x11-utils netpbm
    desktop-file-utils appstream librsvg2-bin bash-completion
    dpkg-dev file lintian locales
    zbar-tools qrencode
    mbpoll # a real Modbus master against the emulator
    python3 libxtst6 # press the keys of the preparation road test (tests/support/x_keys.py)
)

# What the fuzz targets need: clang with libFuzzer and the sanitizers' runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# What the Qt-free core needs to be cross-built for Windows and tested
# under wine (tools/windows/deps.sh core, a stage of test.sh).
WINDOWS_CORE_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev)

# What the whole Windows build needs on top: zlib, libmodbus's autotools,
# pkg-config for the cross-built libraries, the installer and the zip; the
# window road under wine clicks with xdotool and lays out in wine's fonts;
# ccache keeps the project's own objects for the next clone.
WINDOWS_PACKAGES=("${WINDOWS_CORE_PACKAGES[@]}" libz-mingw-w64-dev mingw-w64-tools
    autoconf automake libtool nsis zip
    xdotool fonts-wine ccache)

# progress_start LABEL COMMAND...: until progress_stop, shows "LABEL: " and
# what COMMAND prints, with the seconds gone by: rewritten in place each
# second on a terminal, a line every 20 s otherwise. It stops by itself
# when the script ends.
progress_start() {
    local label=$1 parent=$$
    shift
    (
        trap - EXIT INT TERM HUP
        start=$SECONDS
        next=20
        while sleep 1 && kill -0 "$parent" 2>/dev/null; do
            waited=$((SECONDS - start))
            now=$("$@" 2>/dev/null || true)
            if [ -t 1 ]; then
                printf '\r\033[K%s: %s%s s' "$label" "${now:+$now, }" "$waited"
            elif [ "$waited" -ge "$next" ]; then
                printf '%s: %s%s s\n' "$label" "${now:+$now, }" "$waited"
                next=$((next + 20))
            fi
        done
    ) &
    PROGRESS_PID=$!
}

progress_stop() {
    kill "$PROGRESS_PID" 2>/dev/null || true
    wait "$PROGRESS_PID" 2>/dev/null || true
    if [ -t 1 ]; then
        printf '\r\033[K'
    fi
}

# phase LABEL LOG PROGRESS -- COMMAND...: runs COMMAND with its output in
# LOG, showing PROGRESS (a command) while it runs, then one line saying how
# it went; on failure the end of LOG too.
phase() {
    local label=$1 log=$2 progress=$3
    shift 4
    local start=$SECONDS status=0
    [ -t 1 ] || echo "$label..."
    progress_start "$label" "$progress"
    "$@" >>"$log" 2>&1 || status=$?
    progress_stop
    if [ "$status" -ne 0 ]; then
        echo "$label: failed (exit $status); the end of $log:" >&2
        tail -n 20 "$log" >&2
        return "$status"
    fi
    echo "$label: done in $((SECONDS - start)) s"
}

# What dpkg has done so far of an install logged in APT_LOG.
apt_progress() {
    local unpacked set_up
    unpacked=$(grep -c '^Unpacking ' "$APT_LOG" || true)
    set_up=$(grep -c '^Setting up ' "$APT_LOG" || true)
    echo "$unpacked unpacked, $set_up set up"
}

# install_missing [PACKAGE...]: the run packages and the ones named. apt's
# and dpkg's hundreds of lines go to a log; the terminal gets one line a
# phase, with the number of packages and the time to expect.
install_missing() {
    local missing=()
    for pkg in "${RUN_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Missing Debian packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
        sudo -v # asks for the password before the progress lines start
    fi
    APT_LOG=$(mktemp "${TMPDIR:-/tmp}/interface_with_modbus-apt.XXXXXX")
    phase "Updating the package lists" "$APT_LOG" true -- $sudo apt-get update -qq
    # With their dependencies. On a fresh Debian 12 with two cores at load
    # average 1 to 2, the 203 packages of a first start took about 50 s to
    # fetch, unpack and set up: a quarter of a second each. A busy machine
    # takes longer (196 s at load 8 to 12).
    local count
    count=$(apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null |
        grep -c '^Inst ' || true)
    phase "Installing $count packages (about $(((count + 3) / 4)) s)" "$APT_LOG" \
        apt_progress -- $sudo env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    rm -f "$APT_LOG"
}

# configure [CMAKE ARGUMENT...]: start.sh and test.sh share build/ with the
# same settings, so that neither rebuilds what the other built. A new build
# directory leaves the tests out until test.sh asks for them, so a first
# start needs none of the test packages.
configure() {
    local testing=()
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        testing=(-DBUILD_TESTING=OFF)
    fi
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DWARNINGS_AS_ERRORS=ON "${testing[@]}" "$@" >/dev/null
}

# build [TARGET...]: all targets, or only those named.
build() {
    local targets=()
    if [ $# -gt 0 ]; then
        targets=(--target "$@")
    fi
    cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}
