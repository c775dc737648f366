#!/bin/sh
# Saves the file dialog of the road of any picture as the operator sees it,
# from the real-window test of that road:
#   tools/screenshot-road.sh [BUILD_DIR [OUTPUT_DIR]]
# OUTPUT_DIR (default docs) gets file-dialog-photo.png (a phone photo
# highlighted, with "Preparar…") and file-dialog-saved.png (the prepared file
# highlighted). Needs a build with the tests, and what tools/screenshot.sh
# needs.
set -eu
build=${1:-build}
output=${2:-docs}
test_program="$build/tests/program_tests/preparation_road_test"
if [ ! -x "$test_program" ]; then
    echo "screenshot-road: no $test_program; build the tests first" >&2
    exit 1
fi
mkdir -p "$output"
ROAD_SCREENSHOTS=$(cd "$output" && pwd) \
    sh "$(dirname "$0")/../tests/support/under_xvfb.sh" "$test_program" >/dev/null
echo "screenshot-road: $output/file-dialog-photo.png $output/file-dialog-saved.png"
