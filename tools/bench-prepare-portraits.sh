#!/usr/bin/env bash
# Where cover keeps its window on real pictures of a subject, placed by content
# and at the centre: the figures of docs/performance.md ("Fit auto, the window
# of cover").
#   tools/bench-prepare-portraits.sh [BUILD_DIR]
# The pictures are the sample data of Debian's python3-skimage, fetched as a
# package file with apt-get download (nothing is installed). Each subject box
# was marked by hand in the picture's own pixels: the astronaut's face from
# the brows to the chin, the cat's eyes.
set -euo pipefail
build=${1:-build}
quality="$build/prepare-quality"
[ -x "$quality" ] || { echo "no $quality: build the prepare-quality target first" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
(cd "$dir" && apt-get download -qq python3-skimage 2>/dev/null) ||
    { echo "apt-get download python3-skimage failed" >&2; exit 1; }
dpkg-deb -x "$dir"/python3-skimage_*.deb "$dir/x"
data=$(find "$dir/x" -type d -path '*/skimage/data' | head -n 1)

# name: subject box X0 Y0 X1 Y1
subjects="astronaut.png:160 85 300 190
chelsea.png:130 80 345 165"

inside() { # X Y W H X0 Y0 X1 Y1
    [ "$1" -le "$5" ] && [ "$2" -le "$6" ] && [ $(($1 + $3)) -ge "$7" ] && [ $(($2 + $4)) -ge "$8" ]
}
echo "picture: subject box; cover window by content / at the centre (X Y W H), subject kept"
while IFS=: read -r name box; do
    read -r x0 y0 x1 y1 <<<"$box"
    line="$name: $x0,$y0-$x1,$y1;"
    for gravity in content center; do
        read -r x y w h < <("$quality" window "$data/$name" cover "$gravity")
        kept=no
        inside "$x" "$y" "$w" "$h" "$x0" "$y0" "$x1" "$y1" && kept=yes
        line="$line $gravity $x $y $w $h: $kept;"
    done
    echo "  ${line%;}"
done <<<"$subjects"
