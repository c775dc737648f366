#!/usr/bin/env bash
# The figures of `displayctl prepare` on graphics in docs/performance.md:
#   lines: the contrast a 1 to 3 pixel dark line keeps when shrunk 3 times,
#   at each phase, for each resampling (prepare-quality lines);
#   rings: a smooth gradient with a bright sun, mean and 99th percentile of
#   CIEDE2000 after a blur of sigma 2, with the default dithering, with
#   --no-dither and with the old uniform level;
#   text: a panel of 10 to 14 pixel text in two colours (mean and p99 per
#   pixel), and what tesseract reads of it drawn at the frame's size and
#   drawn twice as large and shrunk by prepare;
#   svg: the wall time of an 800 x 800 SVG logo, median of RUNS.
#   tools/bench-prepare-graphics.sh [BUILD_DIR [RUNS]]
# Needs tesseract-ocr, tesseract-ocr-por and imagemagick, and a build with
# displayctl and prepare-quality.
set -euo pipefail
build=${1:-build}
runs=${2:-7}
for tool in tesseract convert; do
    command -v $tool >/dev/null || { echo "missing $tool: apt-get install tesseract-ocr tesseract-ocr-por imagemagick" >&2; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
quality="$build/prepare-quality"
displayctl="$build/displayctl"

echo "Lines shrunk 3 times: contrast left (255 is all of it) and share of the stored-value average's:"
"$quality" lines | sed 's/^/  /'

echo
echo "A smooth gradient with a bright sun, on the device (blurred sigma 2: mean / p99):"
"$quality" make sky "$dir/sky.png"
"$displayctl" prepare "$dir/sky.png" "$dir/sky-p.png" 2>/dev/null
echo "  default:            $("$quality" rings "$dir/sky.png" "$dir/sky-p.png")"
"$displayctl" prepare --no-dither "$dir/sky.png" "$dir/sky-n.png" 2>/dev/null
echo "  --no-dither:        $("$quality" rings "$dir/sky.png" "$dir/sky-n.png")"
"$quality" reduce "$dir/sky.png" "$dir/sky-u.png" 0.2 -1
echo "  uniform level 0.2:  $("$quality" rings "$dir/sky.png" "$dir/sky-u.png")"

echo
echo "Text panel, 342 x 134, on the device (per pixel: mean / p99):"
"$quality" make text "$dir/text.png"
"$quality" make text2x "$dir/text2x.png"
"$displayctl" prepare "$dir/text.png" "$dir/text-p.png" 2>/dev/null
echo "  $("$quality" rings "$dir/text.png" "$dir/text-p.png" 0)"
"$displayctl" prepare "$dir/text2x.png" "$dir/text2x-p.png" 2>/dev/null
"$quality" device "$dir/text2x-p.png" "$dir/text2x-shown.png"
ocr() { convert "$1" -resize 300% "$dir/ocr.png" && tesseract "$dir/ocr.png" - -l por 2>/dev/null | sed '/^\s*$/d'; }
ocr "$dir/text.png" >"$dir/direct.txt"
ocr "$dir/text2x-shown.png" >"$dir/shrunk.txt"
echo "  tesseract, drawn at 342 x 134:"
sed 's/^/    /' "$dir/direct.txt"
echo "  tesseract, drawn at 684 x 268 and prepared:"
sed 's/^/    /' "$dir/shrunk.txt"
if cmp -s "$dir/direct.txt" "$dir/shrunk.txt"; then echo "  the same text"; else echo "  they differ"; fi

echo
cat >"$dir/logo.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="800" height="800" viewBox="0 0 800 800">
<rect width="800" height="800" fill="#f4f0e0"/>
<circle cx="400" cy="300" r="220" fill="#c03020"/>
<path d="M250 300 L400 120 L550 300 Z" fill="#203080"/>
<text x="400" y="700" font-family="Liberation Sans" font-size="130" text-anchor="middle" fill="#203080">ACME</text>
</svg>
SVG
elapsed() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
for _ in $(seq "$runs"); do
    elapsed "$displayctl" prepare "$dir/logo.svg" "$dir/logo.png" >>"$dir/svg.txt"
    elapsed "$displayctl" prepare "$dir/missing.svg" "$dir/none.png" >>"$dir/start.txt"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "An 800 x 800 SVG logo, median of $runs runs (seconds): $(median "$dir/svg.txt")" \
    "(a missing file, the start alone: $(median "$dir/start.txt"))"
"$displayctl" prepare "$dir/logo.svg" "$dir/logo.png"
