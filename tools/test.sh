#!/usr/bin/env bash
# Set up, build with warnings as errors, and run every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing
build -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 300 -j 2
