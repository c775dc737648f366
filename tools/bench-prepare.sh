#!/usr/bin/env bash
# The figures of `displayctl prepare` in docs/performance.md, on real photos
# that Debian packages ship:
#   quality: mean CIEDE2000 against the photo fitted to 342 x 134, per pixel
#   and blurred, in each picture's own file and on the device, for the photo
#   as it is, ImageMagick's -colors 256, pngquant 256 (default and --speed 1)
#   and displayctl prepare;
#   time: one prepare of a 4000 x 3000 JPEG against ImageMagick's resize,
#   crop and -colors 256 of the same file, alternating, median of RUNS.
#   tools/bench-prepare.sh [BUILD_DIR [RUNS]]
#   SWEEP="0 0.25 0.5" tools/bench-prepare.sh ...   also measures those
#                                                   dithering levels
# Needs the packages lomiri-wallpapers-16.04, lomiri-wallpapers-20.04,
# pngquant and imagemagick, and a build with displayctl and prepare-quality.
set -euo pipefail
build=${1:-build}
runs=${2:-5}
photos=/usr/share/backgrounds
names=(
    Bridge_by_Sander_Klootwijk.jpg
    Dragonfly_by_Bolly.jpg
    Kleiber_by_Lukas_Baubkus.jpg
    Picture_0B_by_freespace.jpg
    Picture_1A_by_freespace.jpg
    Wine_by_Jakkub_Mede.jpg
    aitzgorri_by_Aitzol_Berasategi.jpg
    friends_by_Aitzol_Berasategi.jpg
    life_by_Aitzol_Berasategi.jpg
    picosdeeuropa_by_Aitzol_Berasategi.jpg
    seeding_by_Clements_Engelhardt.jpg
    sunset_by_Aitzol_Berasategi.jpg
)
for name in "${names[@]}"; do
    if [ ! -r "$photos/$name" ]; then
        echo "missing $photos/$name: apt-get install lomiri-wallpapers-16.04 lomiri-wallpapers-20.04" >&2
        exit 1
    fi
done
for tool in pngquant convert; do
    command -v $tool >/dev/null || { echo "missing $tool: apt-get install pngquant imagemagick" >&2; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
quality="$build/prepare-quality"
displayctl="$build/displayctl"

# One line a photo and a picture: "tool photo file_px file_blur dev_px dev_blur colours".
# fitted.png is the photo fitted as prepare fits it by default (fit auto);
# independent.png the same window averaged in stored values, which no
# choice of prepare's can flatter.
for name in "${names[@]}"; do
    photo="$photos/$name"
    "$quality" fit "$photo" "$dir/fitted.png" auto auto "$dir/independent.png"
    convert "$dir/fitted.png" -colors 256 "$dir/imagemagick.png"
    pngquant 256 --force --output "$dir/pngquant.png" "$dir/fitted.png"
    pngquant 256 --speed 1 --force --output "$dir/pngquant-s1.png" "$dir/fitted.png"
    "$displayctl" prepare "$photo" "$dir/prepared.png" 2>/dev/null
    for tool in fitted imagemagick pngquant pngquant-s1 prepared; do
        echo "$tool $name $("$quality" compare "$dir/fitted.png" "$dir/$tool.png")"
    done
    echo "prepared $name $("$quality" compare "$dir/independent.png" "$dir/prepared.png")" >>"$dir/independent.txt"
    # The width the photo fills between its bars (trimmed of the black around it).
    echo "$name $(convert "$dir/fitted.png" -format "%@" info: | cut -dx -f1)" >>"$dir/widths.txt"
done >"$dir/quality.txt"

echo "Per photo, mean CIEDE2000 on the device (per pixel / blurred):"
printf "%-40s %-13s %-13s %-13s %-13s %-13s\n" photo "as it is" imagemagick pngquant "pngquant -s1" prepared
awk '{ v[$2, $1] = sprintf("%5.2f / %4.2f", $5, $6); seen[$2] = 1 }
     END { for (p in seen) printf "%-40s %-13s %-13s %-13s %-13s %-13s\n", p, v[p, "fitted"], v[p, "imagemagick"], v[p, "pngquant"], v[p, "pngquant-s1"], v[p, "prepared"] }' \
    "$dir/quality.txt" | sort
echo
echo "Mean over ${#names[@]} photos (in its own file per pixel / blurred; on the device per pixel / blurred):"
awk '{ n[$1]++; a[$1] += $3; b[$1] += $4; c[$1] += $5; d[$1] += $6 }
     END { for (t in n) printf "  %-12s %5.2f / %4.2f   %5.2f / %4.2f\n", t, a[t] / n[t], b[t] / n[t], c[t] / n[t], d[t] / n[t] }' \
    "$dir/quality.txt" | sort
echo
echo "prepared against the independent fit (the same window averaged in stored values), mean over ${#names[@]} photos (in its own file per pixel / blurred; on the device per pixel / blurred):"
awk '{ n++; a += $3; b += $4; c += $5; d += $6 }
     END { printf "  %-12s %5.2f / %4.2f   %5.2f / %4.2f\n", "prepared", a / n, b / n, c / n, d / n }' \
    "$dir/independent.txt"
echo
# The bars that contain adds are exact on the device and lower the means
# over the frame; over the photo's own pixels the per-pixel mean is the
# frame's scaled by the share the photo fills (the blurred one counts the
# blur's reach into the bars too, so it is a little high).
echo "prepared over the photo's own pixels, mean over ${#names[@]} photos on the device (per pixel / blurred):"
awk 'NR == FNR { width[$1] = $2; next }
     $1 == "prepared" { k = 342 / width[$2]; n++; a += $5 * k; b += $6 * k }
     END { printf "  %-12s %5.3f / %5.3f\n", "prepared", a / n, b / n }' \
    "$dir/widths.txt" "$dir/quality.txt"
echo
echo "Resampling (--resample, with --fit cover): mean over ${#names[@]} photos on the device, per pixel / blurred, against its own fit and against the independent fit:"
for method in linear srgb mitchell; do
    for name in "${names[@]}"; do
        "$quality" fit "$photos/$name" "$dir/own.png" cover "$method" "$dir/ref.png"
        "$displayctl" prepare --fit cover --resample "$method" "$photos/$name" "$dir/r.png" 2>/dev/null
        echo "$("$quality" compare "$dir/own.png" "$dir/r.png") $("$quality" compare "$dir/ref.png" "$dir/r.png")"
    done | awk -v m="$method" '{ a += $3; b += $4; c += $8; d += $9; n++ }
        END { printf "  %-9s own %5.3f / %5.3f   independent %5.3f / %5.3f\n", m, a / n, b / n, c / n, d / n }'
done

echo
echo "Photos where prepared is worse on the device than pngquant 256:"
awk '{ px[$2, $1] = $5; bl[$2, $1] = $6; seen[$2] = 1 }
     END { worse = 0
           for (p in seen) if (px[p, "prepared"] > px[p, "pngquant"] || bl[p, "prepared"] > bl[p, "pngquant"]) { print "  " p; worse++ }
           if (worse == 0) print "  none" }' "$dir/quality.txt"

if [ -n "${SWEEP:-}" ]; then
    echo
    echo "Dithering level: mean over ${#names[@]} photos on the device (per pixel / blurred):"
    for level in $SWEEP; do
        for name in "${names[@]}"; do
            "$quality" fit "$photos/$name" "$dir/fitted.png"
            "$quality" reduce "$dir/fitted.png" "$dir/level.png" "$level"
            "$quality" compare "$dir/fitted.png" "$dir/level.png"
        done | awk -v l="$level" '{ a += $3; b += $4; n++ } END { printf "  %-5s %5.3f / %5.3f\n", l, a / n, b / n }'
    done
fi

[ "$runs" -gt 0 ] || exit 0
# A camera-like baseline JPEG of 4000 x 3000, cut from one of the photos.
convert "$photos/Kleiber_by_Lukas_Baubkus.jpg" -resize 4000x3000^ -gravity center \
    -extent 4000x3000 -quality 92 -interlace none "$dir/big.jpg"
elapsed() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
for _ in $(seq "$runs"); do
    elapsed convert "$dir/big.jpg" -resize '342x134^' -gravity center -extent 342x134 \
        -colors 256 "$dir/im-out.png" >>"$dir/im.txt"
    elapsed "$displayctl" prepare "$dir/big.jpg" "$dir/prep-out.png" >>"$dir/prep.txt"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
im=$(median "$dir/im.txt")
prep=$(median "$dir/prep.txt")
echo
echo "A 4000 x 3000 JPEG, median of $runs alternating runs (seconds):"
echo "  ImageMagick convert -resize -extent -colors 256: $im"
echo "  displayctl prepare:                              $prep"
awk -v a="$prep" -v b="$im" 'BEGIN { printf "  ratio: %.2f\n", a / b }'
