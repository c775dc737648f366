#!/usr/bin/env bash
# Set up, build, and make the Debian package build/package/*.deb, then check
# it with tools/check-package.sh (a throw-away install and lintian).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing dpkg-dev file lintian
configure
build programs man_pages package_changelog
rm -rf "$BUILD_DIR/package"
(cd "$BUILD_DIR" && cpack -G DEB -B "$BUILD_DIR/package" >/dev/null)
deb=$(ls "$BUILD_DIR"/package/*.deb)
bash "$ROOT/tools/check-package.sh" "$deb"
echo "$deb"
