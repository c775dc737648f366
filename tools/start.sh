#!/usr/bin/env bash
# Set up, build the program and its tools (no tests), and start the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing
configure
build "${PROGRAM_TARGETS[@]}"
exec "$BUILD_DIR/interface_with_modbus"
