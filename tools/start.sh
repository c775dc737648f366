#!/usr/bin/env bash
# Set up, build and start the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing
build
exec "$BUILD_DIR/interface_with_modbus"
