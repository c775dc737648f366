#!/usr/bin/env bash
# A QR code, of any size and with its quiet zone, prepared with the defaults
# still decodes as the device shows it: qrencode makes it, displayctl prepare
# fits it (fit auto keeps it whole), prepare-quality shows it through the
# device's conversion, zbarimg reads it back.
#   prepare_qr_test.sh DISPLAYCTL PREPARE_QUALITY
set -euo pipefail
displayctl=$1
quality=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
problems=0
# Version (modules 21 to 57) and pixels a module: small and large pictures.
for case in "1 2" "1 8" "5 3" "10 2" "10 6"; do
    read -r version size <<<"$case"
    text="https://example.org/display/qr-$version-$size"
    qrencode -v "$version" -s "$size" -m 4 -o "$dir/qr.png" "$text"
    "$displayctl" prepare "$dir/qr.png" "$dir/prepared.png" 2>"$dir/err"
    grep -q "contain: nada cortado" "$dir/err" || {
        echo "prepare_qr_test: version $version, $size px a module: $(cat "$dir/err")" >&2
        problems=$((problems + 1))
    }
    "$quality" device "$dir/prepared.png" "$dir/shown.png"
    read_back=$(zbarimg -q --raw "$dir/shown.png" 2>/dev/null || true)
    if [ "$read_back" != "$text" ]; then
        echo "prepare_qr_test: version $version, $size px a module: read '$read_back'" >&2
        problems=$((problems + 1))
    fi
done
[ "$problems" = 0 ]
