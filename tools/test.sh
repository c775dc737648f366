#!/usr/bin/env bash
# Set up, build with warnings as errors, and run the tests.
#   tools/test.sh              everything, as CI runs it: the normal suite in build/,
#                              the same suite under AddressSanitizer and UBSan in
#                              build-sanitize/, then each fuzz target for 60 s
#   tools/test.sh --quick      the normal suite only
#   tools/test.sh --sanitize   the sanitizer suite only
set -euo pipefail
mode=${1:-all}
case "$mode" in
all | --quick | --sanitize) ;;
*)
    echo "Usage: tools/test.sh [--quick | --sanitize]" >&2
    exit 2
    ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
if [ "$mode" = all ]; then
    install_missing "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
else
    install_missing "${TEST_PACKAGES[@]}"
fi

normal_suite() {
    echo "== The normal suite (build/)"
    BUILD_DIR="$ROOT/build"
    configure -DBUILD_TESTING=ON
    build
    (cd "$BUILD_DIR" && ctest --output-on-failure --timeout 300 -j 2)
}

sanitizer_suite() {
    echo "== The sanitizer suite (build-sanitize/)"
    BUILD_DIR="$ROOT/build-sanitize"
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
    configure -DBUILD_TESTING=ON -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
    build
    (
        export ASAN_OPTIONS=detect_leaks=1
        export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp"
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        cd "$BUILD_DIR" && ctest --output-on-failure --timeout 300 -j 2
    )
}

case "$mode" in
--quick) normal_suite ;;
--sanitize) sanitizer_suite ;;
all)
    normal_suite
    sanitizer_suite
    echo "== The fuzz targets, 60 s each (build-fuzz/)"
    bash "$ROOT/tools/fuzz.sh" 60
    ;;
esac
