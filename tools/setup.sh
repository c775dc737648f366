#!/usr/bin/env bash
# Installs what the project needs from Debian's packages (when missing) and
# builds it into build/. Sourced by start.sh, test.sh and package.sh.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# What building and running the program, displayctl and the emulator need.
# Liberation Sans stands in for the window's "Arial"; DejaVu gives the
# buttons their sans-serif face: without it fontconfig's sans-serif becomes
# Liberation Mono and the window grows to 915 pixels.
RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins qt6-translations-l10n
    libmodbus-dev libpng-dev zlib1g-dev
    libimagequant-dev qt6-image-formats-plugins
    fonts-liberation2 fonts-dejavu-core
)

# What the tests, the benchmarks and the Debian package need on top.
TEST_PACKAGES=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    socat xvfb xauth x11-apps x11-utils netpbm
    desktop-file-utils appstream librsvg2-bin bash-completion
    dpkg-dev file lintian
)

# What the fuzz targets need: clang with libFuzzer and the sanitizers' runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# install_missing [PACKAGE...]: the run packages and the ones named.
install_missing() {
    local missing=()
    for pkg in "${RUN_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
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

# The program's tools, and the program with them, which the package needs.
TOOL_TARGETS=(displayctl display-emulator)
PROGRAM_TARGETS=(interface_with_modbus "${TOOL_TARGETS[@]}")
