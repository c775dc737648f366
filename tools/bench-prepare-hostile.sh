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
#   - the costliest files that pass the checks of their bytes
#     (tools/make-fuzz-corpus.py --budget: an RLE BMP that ends its bitmap at
#     once, one-strip Deflate TIFFs of zeros, PNGs of zeros at Deflate's best,
#     a 7 MB SVG of paths), a nested SVG in a data: URI whose <image> is a
#     local PNG, and inputs that never end or are too large (a sparse file of
#     3 GiB, /dev/zero, a FIFO, 300 MB down standard input): each refused or
#     prepared within 2 s of CPU (an SVG's own limit is 1.5 s)
#     and 600 MiB, with no red pixel of the local PNG in any output.
#   tools/bench-prepare-hostile.sh [BUILD_DIR [SCALE]]
# Needs /usr/bin/time and python3; imagemagick and lomiri-wallpapers-16.04
# for the photos, which are left out without them.
set -euo pipefail
build=${1:-build}
scale=${2:-2}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
photo=/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
command -v /usr/bin/time >/dev/null || { echo "missing /usr/bin/time" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tools/make-fuzz-corpus.py" --hostile "$scale" "$work/in"
python3 "$root/tools/make-fuzz-corpus.py" --budget "$work/in"
if command -v convert >/dev/null && [ -r "$photo" ] && convert -version >/dev/null 2>&1; then
    photos=${PHOTOS:-$work/photos}
    mkdir -p "$photos"
    [ -s "$photos/photo-50mp.jpg" ] ||
        convert "$photo" -resize '8660x5774!' -quality 92 "$photos/photo-50mp.jpg"
    [ -s "$photos/photo-50mp-progressive.jpg" ] ||
        convert "$photo" -resize '8660x5774!' -quality 92 -interlace JPEG \
            "$photos/photo-50mp-progressive.jpg"
    cp "$photos"/photo-50mp*.jpg "$work/in/"
else
    echo "(the 50-megapixel photos are left out: imagemagick or $photo is missing)" >&2
fi
# The nested SVG: a red PNG of the user's, drawn only if its <image> is opened.
python3 - "$work" <<'PY'
import base64, os, struct, sys, zlib
work = sys.argv[1]
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
red = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 342, 134, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress((b"\0" + b"\xff\0\0" * 342) * 134)) + chunk(b"IEND", b""))
open(os.path.join(work, "users-red.png"), "wb").write(red)
head = ("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='342' height='134'><rect width='342' height='134' fill='#0000ff'/>")
inner = head + "<image xlink:href='%s/users-red.png' width='342' height='134'/></svg>" % work
nested = head + ("<image xlink:href='data:image/svg+xml;base64,%s' width='342' height='134'/></svg>"
                 % base64.b64encode(inner.encode()).decode())
open(os.path.join(work, "in", "nested-svg-of-a-local-png.svg"), "w").write(nested)
upper = head + "<image xlink:href='DATA:%s/users-red.png' width='342' height='134'/></svg>" % work
open(os.path.join(work, "in", "upper-case-DATA.svg"), "w").write(upper)
PY
truncate -s 3G "$work/in/sparse-3-GiB.png"
mkfifo "$work/in/fifo.png"

# Whether a prepared PNG has a red pixel (the user's PNG drawn).
has_red() {
    python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at = data.find(b"PLTE")
size = struct.unpack(">I", data[at - 4:at])[0]
palette = data[at + 4:at + 4 + size]
sys.exit(0 if any(palette[i] > 200 and palette[i + 1] < 60 and palette[i + 2] < 60
                  for i in range(0, len(palette), 3)) else 1)
PY
}

# measure NAME BYTES [COMMAND...]: one row of the table.
measure() {
    local name=$1 bytes=$2
    shift 2
    local status=0
    /usr/bin/time -o "$work/time" -f '%U %S %M' "$@" 2>"$work/err" || status=$?
    read -r user sys kib < <(tail -1 "$work/time")
    said=$(grep -v "^Command exited" "$work/err" | tail -1 | sed -e "s|$work/in/||g" -e "s|$work/||g")
    # Only an SVG's output can be the user's red PNG; some seeds are red.
    if [[ $name == *.svg ]] && [ -s "$work/out.png" ] && has_red "$work/out.png"; then
        said="$said (RED: the local PNG was drawn)"
    fi
    printf '| %s | %s | %s | %.2f | %d | %s |\n' "$name" "$bytes" "$status" \
        "$(echo "$user + $sys" | bc)" "$((kib / 1024))" "$said"
    rm -f "$work/out.png"
}

printf '| file | bytes | exit | CPU s | peak MiB | says |\n|---|---|---|---|---|---|\n'
for file in "$work"/in/*; do
    name=$(basename "$file")
    measure "$name" "$(stat -c %s "$file")" \
        timeout 120 "$root/$build/displayctl" prepare "$file" "$work/out.png"
done
measure "/dev/zero" "-" timeout 120 "$root/$build/displayctl" prepare /dev/zero "$work/out.png"
head -c 300000000 /dev/zero >"$work/300MB"
measure "300 MB down standard input" 300000000 \
    sh -c "cat '$work/300MB' | timeout 120 '$root/$build/displayctl' prepare - '$work/out.png'"
