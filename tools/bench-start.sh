#!/usr/bin/env bash
# Start-up, memory and picture figures of one or more builds, side by side in
# one run, so that a before and an after see the same machine load:
#   tools/bench-start.sh FIXTURE_BUILD BUILD_DIR...
# FIXTURE_BUILD is a build with -DBUILD_BENCHMARKS=ON (for png_fixture_files);
# each BUILD_DIR needs displayctl and interface_with_modbus. Needs hyperfine,
# ImageMagick's convert (the yardstick and the maker of the photo), GNU time,
# and xvfb-run and Xlib (through python3) for the window.
set -euo pipefail
fixtures=$1
shift
builds=("$@")
runs=${RUNS:-15}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for tool in hyperfine convert /usr/bin/time xvfb-run python3; do
    command -v "$tool" >/dev/null || { echo "bench-start: $tool is missing" >&2; exit 1; }
done

# A 342 x 134 photo-like picture (fractal plasma, 8-bit RGB) and the bad files.
convert -seed 7 -size 342x134 plasma:fractal -depth 8 "PNG24:$dir/photo.png"
"$fixtures/benchmarks/png_fixture_files" "$dir"

echo "== Shared libraries loaded (ldd), OpenCV among them"
for b in "${builds[@]}"; do
    for p in interface_with_modbus displayctl; do
        printf '%-40s %4d libraries, %d OpenCV\n' "$b/$p" \
            "$(ldd "$b/$p" | wc -l)" "$(ldd "$b/$p" | grep -c opencv || true)"
    done
done

echo "== Peak RSS (GNU time, KiB)"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
for b in "${builds[@]}"; do
    printf '%-40s --help %6s   convert %6s\n' "$b" \
        "$(peak "$b/displayctl" --help)" "$(peak "$b/displayctl" convert "$dir/photo.png" "$dir/out.bin")"
done
printf '%-40s convert to BMP %6s\n' "ImageMagick" "$(peak convert "$dir/photo.png" "$dir/out.bmp")"

echo "== Wall time, medians of $runs runs (hyperfine)"
commands=(-n "ImageMagick convert photo.png out.bmp" "convert $dir/photo.png $dir/out.bmp")
for b in "${builds[@]}"; do
    commands+=(-n "$b displayctl --help" "$b/displayctl --help")
    commands+=(-n "$b displayctl convert photo" "$b/displayctl convert $dir/photo.png $dir/out.bin")
    for bad in truncated bad_crc missing_iend huge_header; do
        # refused with exit status 1, as it should be
        commands+=(-n "$b displayctl convert $bad" "$b/displayctl convert $dir/$bad.png $dir/out.bin")
    done
done
hyperfine -N -i --warmup 3 --runs "$runs" --export-json "$dir/times.json" "${commands[@]}" >/dev/null 2>&1
python3 - "$dir/times.json" <<'PY'
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{r['command']:<60} median {statistics.median(r['times']) * 1000:8.1f} ms")
PY
for b in "${builds[@]}"; do
    hyperfine -N -i --runs 3 --export-json "$dir/zeros.json" \
        -n "$b displayctl convert trailing_zeros" \
        "$b/displayctl convert $dir/trailing_zeros.png $dir/out.bin" >/dev/null 2>&1
    python3 - "$dir/zeros.json" <<'PY'
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{r['command']:<60} median {statistics.median(r['times']) * 1000:8.1f} ms (exit {r['exit_codes'][0]})")
PY
done

echo "== Window start to shown under Xvfb, and idle RSS 1 s later (${WINDOW_RUNS:=7} alternating runs)"
windows=()
for b in "${builds[@]}"; do
    windows+=("$b/interface_with_modbus")
done
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
    python3 "$(dirname "${BASH_SOURCE[0]}")/window-start.py" "$WINDOW_RUNS" "Zivizivo do Vavuza" \
    "${windows[@]}" >"$dir/window.txt"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for w in "${windows[@]}"; do
    column() { awk -v w="$w" -v c="$1" '$1 == w { print $c }' "$dir/window.txt"; }
    printf '%-40s shown after %s ms (median; runs: %s), %s ms on a CPU until then\n' "$w" \
        "$(column 2 | median)" "$(echo $(column 2))" "$(column 3 | median)"
    printf '%-40s idle RSS %s KiB, %s libraries mapped (medians)\n' "" \
        "$(column 4 | median)" "$(column 5 | median)"
done
