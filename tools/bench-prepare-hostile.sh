#!/usr/bin/env bash
# The budget figures of `displayctl prepare` in docs/performance.md: CPU time
# (user + system, the decoding child included) and peak resident memory
# (GNU time's, the largest of the program and its child) for
#   - each hostile kind of tools/make-fuzz-corpus.py at SCALE times its seed
#     size (2 unless given: a 4000 x 3000 red palette, a 4000 x 4000 scan
#     bomb; from 2 on also a 16-bit PNG of 48 megapixels at Deflate's best):
#     refused or prepared within 2 s and 600 MiB;
#   - photos of 50 megapixels (a Debian wallpaper enlarged by ImageMagick,
#     8660 x 5774, quality 92): baseline and progressive JPEG, which take
#     ImageMagick minutes to make; PHOTOS=FOLDER keeps them there for the
#     next run.
#   tools/bench-prepare-hostile.sh [BUILD_DIR [SCALE]]
# Needs /usr/bin/time, imagemagick and lomiri-wallpapers-16.04.
set -euo pipefail
build=${1:-build}
scale=${2:-2}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
photo=/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
for need in /usr/bin/time convert "$photo"; do
    command -v "$need" >/dev/null || [ -r "$need" ] || { echo "missing $need" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tools/make-fuzz-corpus.py" --hostile "$scale" "$work/in"
photos=${PHOTOS:-$work/photos}
mkdir -p "$photos"
[ -s "$photos/photo-50mp.jpg" ] ||
    convert "$photo" -resize '8660x5774!' -quality 92 "$photos/photo-50mp.jpg"
[ -s "$photos/photo-50mp-progressive.jpg" ] ||
    convert "$photo" -resize '8660x5774!' -quality 92 -interlace JPEG \
        "$photos/photo-50mp-progressive.jpg"
cp "$photos"/photo-50mp*.jpg "$work/in/"

printf '| file | bytes | exit | CPU s | peak MiB | says |\n|---|---|---|---|---|---|\n'
for file in "$work"/in/*; do
    name=$(basename "$file")
    status=0
    /usr/bin/time -o "$work/time" -f '%U %S %M' "$root/$build/displayctl" prepare \
        "$file" "$work/out.png" 2>"$work/err" || status=$?
    read -r user sys kib < <(tail -1 "$work/time")
    said=$(tail -1 "$work/err" | sed -e "s|$work/in/||" -e "s|$work/||")
    printf '| %s | %s | %s | %.2f | %d | %s |\n' "$name" "$(stat -c %s "$file")" "$status" \
        "$(echo "$user + $sys" | bc)" "$((kib / 1024))" "$said"
    rm -f "$work/out.png"
done
