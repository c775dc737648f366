#!/usr/bin/env bash
# Set up, build with warnings as errors, and run every test.
#   tools/test.sh               the normal build, in build/
#   tools/test.sh --sanitize    the same under AddressSanitizer and UBSan, in build-sanitize/
set -euo pipefail
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
    sanitize=1
fi
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing "${TEST_PACKAGES[@]}"
if [ "$sanitize" = 1 ]; then
    BUILD_DIR="$ROOT/build-sanitize"
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
    configure -DBUILD_TESTING=ON -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
    export ASAN_OPTIONS=detect_leaks=1
    export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
    configure -DBUILD_TESTING=ON
fi
build
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 300 -j 2
