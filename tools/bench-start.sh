#!/usr/bin/env bash
# Start-up, memory and picture figures of one or more builds, side by side in
# one run, so that a before and an after see the same machine load:
#   tools/bench-start.sh FIXTURE_BUILD BUILD_DIR...
# FIXTURE_BUILD is a build with -DBUILD_BENCHMARKS=ON (for png_fixture_files);
# each BUILD_DIR needs displayctl and interface_with_modbus. Needs hyperfine,
# ImageMagick's convert (the yardstick and the maker of the photo), GNU time,
# and xvfb-run and xwininfo for the window.
set -euo pipefail
fixtures=$1
shift
builds=("$@")
runs=${RUNS:-15}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for tool in hyperfine convert /usr/bin/time xvfb-run xwininfo; do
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
export WINDOW_RUNS
cat >"$dir/window.sh" <<'SH'
title="Zivizivo do Vavuza"
for i in $(seq "$WINDOW_RUNS"); do
    for b in "$@"; do
        start=$(date +%s%N)
        QT_QPA_PLATFORM=xcb "$b/interface_with_modbus" >/dev/null 2>&1 &
        pid=$!
        shown=
        until xwininfo -name "$title" 2>/dev/null | grep -q IsViewable; do
            # Xvfb now and then refuses a connection under load; that run
            # says nothing about the program, so it is left out.
            if ! kill -0 "$pid" 2>/dev/null || [ $(( $(date +%s%N) - start )) -gt 20000000000 ]; then
                echo "bench-start: no window from $b in run $i, left out" >&2
                kill "$pid" 2>/dev/null
                wait "$pid" 2>/dev/null
                shown=none
                break
            fi
            sleep 0.005
        done
        [ "$shown" = none ] && continue
        shown=$(date +%s%N)
        # Time on a CPU until shown, all threads: what a loaded machine's
        # wall time hides.
        cpu=$(cat /proc/$pid/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { print int(t / 1000000) }')
        sleep 1
        rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
        mapped=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$pid/maps" | sort -u | wc -l)
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        echo "$b $(( (shown - start) / 1000000 )) $rss $mapped $cpu"
    done
done
SH
xvfb-run -a -s "-screen 0 1024x768x24" sh "$dir/window.sh" "${builds[@]}" >"$dir/window.txt"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for b in "${builds[@]}"; do
    shown=$(awk -v b="$b" '$1 == b { print $2 }' "$dir/window.txt")
    rss=$(awk -v b="$b" '$1 == b { print $3 }' "$dir/window.txt")
    mapped=$(awk -v b="$b" '$1 == b { print $4 }' "$dir/window.txt")
    cpu=$(awk -v b="$b" '$1 == b { print $5 }' "$dir/window.txt")
    printf '%-40s shown after %s ms (median; runs: %s), %s ms on a CPU until then,\n' \
        "$b" "$(echo "$shown" | median)" "$(echo $shown)" "$(echo "$cpu" | median)"
    printf '%-40s idle RSS %s KiB, %s libraries mapped (medians)\n' "" \
        "$(echo "$rss" | median)" "$(echo "$mapped" | median)"
done
