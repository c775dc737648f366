#!/usr/bin/env bash
# Makes the Debian package from the build directory and checks it.
#   deb_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; exit 1; }
bash "$source_dir/tools/check-package.sh" "$out"/*.deb
