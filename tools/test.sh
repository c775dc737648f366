#!/usr/bin/env bash
# Set up, build with warnings as errors, and run the tests.
#   tools/test.sh              everything, as CI runs it: the normal suite in build/,
#                              the Qt-free core cross-built for Windows and its tests
#                              under wine in build-windows-core/, the Windows build
#                              end to end under wine in build-windows/ (where the
#                              cross-built Qt is cached; the project's objects come
#                              from the cache's ccache), a clean clone's
#                              install and package in build-clean/, the same suite
#                              under AddressSanitizer and UBSan in build-sanitize/,
#                              then the fuzz targets
#   tools/test.sh --quick      the normal suite only
#   tools/test.sh --sanitize   the sanitizer suite only
#   tools/test.sh --windows-core    the Windows core only
#   tools/test.sh --windows         the Windows build end to end under wine only
#   tools/test.sh --clean-install   the clean clone's install and package only
# Ends with one line per stage: passed, failed, or skipped (an earlier stage
# failed, or what the stage needs is missing); exits non-zero when any stage
# failed.
set -euo pipefail
mode=${1:-all}
case "$mode" in
all | --quick | --sanitize | --windows-core | --windows | --clean-install) ;;
*)
    echo "Usage: tools/test.sh [--quick | --sanitize | --windows-core | --windows | --clean-install]" >&2
    exit 2
    ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
if [ "$mode" = all ]; then
    install_missing "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${WINDOWS_CORE_PACKAGES[@]}"
elif [ "$mode" = --windows-core ]; then
    install_missing "${WINDOWS_CORE_PACKAGES[@]}"
elif [ "$mode" = --windows ]; then
    install_missing "${TEST_PACKAGES[@]}" "${WINDOWS_CORE_PACKAGES[@]}"
else
    install_missing "${TEST_PACKAGES[@]}"
fi

# The stages run inside "if", where bash ignores set -e, so each step says
# itself that a failure ends the stage.
normal_suite() {
    echo "== The normal suite (build/)"
    BUILD_DIR="$ROOT/build"
    configure -DBUILD_TESTING=ON || return
    build || return
    (cd "$BUILD_DIR" && ctest --output-on-failure --timeout 300 -j 2)
}

sanitizer_suite() {
    echo "== The sanitizer suite (build-sanitize/)"
    BUILD_DIR="$ROOT/build-sanitize"
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
    configure -DBUILD_TESTING=ON -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" || return
    build || return
    (
        export ASAN_OPTIONS=detect_leaks=1
        export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp"
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        cd "$BUILD_DIR" && ctest --output-on-failure --timeout 300 -j 2
    )
}

windows_core() {
    echo "== The Qt-free core for Windows, under wine (build-windows-core/)"
    bash "$ROOT/tools/windows/test-core.sh"
}

# Only where tools/windows/build.sh left the cross-built Qt in the cache (25
# to 30 minutes of both cores to make, so CI on a fresh machine goes without,
# and says so): the installer and zip made again (on a warm cache, this
# project alone, its objects mostly from the compiler cache even in a fresh
# clone), and the road through COM5 under wine.
windows_road() {
    if ! (source "$ROOT/tools/windows/qt.sh" && test -f "$WINDOWS_QT/.qtbase-complete"); then
        skipped="skipped: run tools/windows/build.sh first"
        return
    fi
    echo "== The Windows build end to end, under wine (build-windows/)"
    bash "$ROOT/tools/windows/test.sh"
}

# What the README's install commands do, on the committed tree alone (a
# clone of HEAD: work not yet committed can't make it pass), from nothing:
# tools/package.sh configures a fresh build folder, builds `programs` and
# the package and checks it (a throw-away install and lintian); then
# `cmake --install` into a temporary prefix must give every expected file
# (tests/packaging/install_test.sh). Without the tests, this build is the
# one a user's gets.
clean_install() {
    local clone="$ROOT/build-clean" status=0 head
    head=$(git -C "$ROOT" rev-parse --short HEAD) || return
    echo "== A clean clone's install and package (build-clean/, commit $head)"
    if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
        echo "(changes not yet committed are left out)"
    fi
    rm -rf "$clone"
    git clone -q --no-checkout "$ROOT" "$clone" &&
        git -C "$clone" checkout -q --detach "$(git -C "$ROOT" rev-parse HEAD)" || {
        echo "clean install: FAILED: could not clone $head" >&2
        return 1
    }
    (cd "$clone" && env -u BUILD_DIR bash tools/package.sh) >"$clone.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$clone.log" >&2
        echo "clean install: FAILED: tools/package.sh in a clean clone (exit $status; log in $clone.log)" >&2
        return 1
    fi
    {
        sh "$clone/tests/i18n/make_locales.sh" "$clone/locales" &&
            QT_QPA_PLATFORM=offscreen bash "$clone/tests/packaging/install_test.sh" \
                "$clone/build" "$clone/locales"
    } >>"$clone.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$clone.log" >&2
        echo "clean install: FAILED: cmake --install of a clean build (log in $clone.log)" >&2
        return 1
    fi
    grep -E '^(check-package|install_test):' "$clone.log"
    rm -rf "$clone" "$clone.log"
}

fuzz_targets() {
    echo "== The fuzz targets (build-fuzz/)"
    bash "$ROOT/tools/fuzz.sh"
}

summary=()
failed=0
# A stage that could not run says why here.
skipped=
# stage NAME FUNCTION: runs it unless an earlier stage failed, and notes how it went.
stage() {
    local name=$1 run=$2
    if [ "$failed" -ne 0 ]; then
        summary+=("$(printf '%-18s skipped: an earlier stage failed' "$name")")
        return
    fi
    local start=$SECONDS status=0
    skipped=
    if ! "$run"; then
        status=1
    fi
    local took=$((SECONDS - start))
    if [ -n "$skipped" ]; then
        summary+=("$(printf '%-18s %s' "$name" "$skipped")")
    elif [ "$status" -eq 0 ]; then
        summary+=("$(printf '%-18s passed (%d s)' "$name" "$took")")
    else
        summary+=("$(printf '%-18s FAILED (%d s)' "$name" "$took")")
        failed=1
    fi
}

case "$mode" in
--quick) stage "normal suite" normal_suite ;;
--sanitize) stage "sanitizer suite" sanitizer_suite ;;
--windows-core) stage "Windows core" windows_core ;;
--windows) stage "Windows build" windows_road ;;
--clean-install) stage "clean install" clean_install ;;
all)
    stage "normal suite" normal_suite
    stage "Windows core" windows_core
    stage "Windows build" windows_road
    stage "clean install" clean_install
    stage "sanitizer suite" sanitizer_suite
    stage "fuzz targets" fuzz_targets
    ;;
esac

echo "== Stages"
printf '%s\n' "${summary[@]}"
exit "$failed"
