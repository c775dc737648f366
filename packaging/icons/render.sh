#!/bin/sh
# Renders the hicolor PNG icons from the SVG; run after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    rsvg-convert --background-color=white -w "$size" -h "$size" \
        br.com.vavuza.interface_with_modbus.svg -o "$size.png"
done
