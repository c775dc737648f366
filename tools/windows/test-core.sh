#!/usr/bin/env bash
# The Qt-free core (the protocol, the picture as values, the text register
# block, the port-list rule) cross-built for Windows with MinGW-w64 into
# build-windows-core/, and its unit tests run under wine. GoogleTest comes
# cross-built from Debian's source, once, into the cache folder
# (tools/windows/deps.sh). Ends with the number of tests that passed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

install_missing "${WINDOWS_CORE_PACKAGES[@]}"
windows_deps core

BUILD_DIR="$ROOT/build-windows-core"
log="$WINDOWS_LOGS/core-tests.log"
: >"$log"
phase "Configuring the core for Windows" "$log" true -- \
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON -DCORE_ONLY=ON \
    -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
    -DWINDOWS_PREFIXES="$(windows_prefixes "$WINDOWS_GOOGLETEST")"
phase "Cross-building the core" "$log" true -- cmake --build "$BUILD_DIR" -j "$(nproc)"

# One wine server for the whole run, set up before the tests start: two
# programs that start together in a prefix whose server has just started
# can hang at their exit.
export WINEPREFIX="$WINDOWS_CACHE/wine"
mkdir -p "$WINEPREFIX"
stop_wine() { WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
wineserver -p
phase "Starting wine" "$log" true -- "$ROOT/tools/windows/wine-run.sh" wineboot

status=0
phase "Running the tests under wine" "$log" true -- \
    ctest --test-dir "$BUILD_DIR" --output-on-failure -V -j 2 || status=$?
passed=$(sed -n 's/^[0-9]*: \[  PASSED  \] \([0-9]*\) tests\?\./\1/p' "$log" |
    awk '{ n += $1 } END { print n + 0 }')
programs=$(sed -n 's/^[0-9]*: \[  PASSED  \] .*//p' "$log" | wc -l)
echo "$passed tests passed under wine, in $programs programs (log: $log)"
exit "$status"
