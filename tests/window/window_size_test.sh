#!/usr/bin/env bash
# The real window, as the window_screenshot test took it on a virtual X
# server under this machine's fonts, is 910 x 380. With a monospaced face
# for sans-serif the buttons widen the left column and the window with it.
#   window_size_test.sh PICTURE.png
set -euo pipefail
picture=$1
# Width and height are the first two 4-byte big-endian numbers of the IHDR
# chunk, bytes 16 to 23 of the file (the PNG standard, ISO/IEC 15948, 11.2.2).
read -r width height < <(od -An -tu1 -j16 -N8 "$picture" |
    awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8}')
if [ "$width x $height" != "910 x 380" ]; then
    echo "window_size_test: the window is $width x $height, not 910 x 380;" \
        "sans-serif is $(fc-match -f '%{family[0]}' sans-serif 2>/dev/null || echo unknown)" >&2
    exit 1
fi
echo "window_size_test: 910 x 380"
