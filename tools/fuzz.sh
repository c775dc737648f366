#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and fuzzes them,
# two at a time, for SECONDS in all (180 unless given), each on a copy of its
# seed corpus and what earlier runs kept.
#   tools/fuzz.sh [SECONDS] [TARGET...]      TARGET: png_file, conversion, ...
# The targets differ a thousandfold in speed, so the time is not split
# evenly: a first round gives each an equal quarter of it and measures its
# inputs per second, and the rest goes out in inverse proportion to those
# speeds, so that the slow targets get the time and every target ends with
# about as many inputs as the others (at least 5,000 on a two-core machine).
# With no more targets than run at once, each simply gets SECONDS.
# A finding (crash, sanitizer report, leak, hang or broken check) is kept in
# build-fuzz/findings/TARGET/ and makes the command fail; replay one with
#   build-fuzz/fuzz/fuzz_TARGET build-fuzz/findings/TARGET/crash-...
set -euo pipefail
seconds=${1:-180}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "fuzz.sh: SECONDS must be a positive whole number, not '$seconds'" >&2
    exit 2
fi
shift || true
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing "${FUZZ_PACKAGES[@]}"

FUZZ_DIR="$ROOT/build-fuzz"
cmake -S "$ROOT" -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF \
    -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$FUZZ_DIR" -j "$(nproc)" --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in "$ROOT"/fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi
for target in "${targets[@]}"; do
    if [ ! -x "$FUZZ_DIR/fuzz/fuzz_$target" ]; then
        echo "fuzz.sh: no target fuzz_$target" >&2
        exit 2
    fi
done

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
lanes=2 # targets at a time, one a core
aim=5000
stats="$FUZZ_DIR/logs/stats"
rm -rf "$stats"
mkdir -p "$stats"

# run_target TARGET SECONDS ROUND: a time-limited run on the target's corpus,
# its log in build-fuzz/logs/TARGET.ROUND.log, "RUNS RATE" in the stats.
run_target() {
    local target=$1 time=$2 round=$3
    local corpus="$FUZZ_DIR/corpus/$target" findings="$FUZZ_DIR/findings/$target"
    local log="$FUZZ_DIR/logs/$target.$round.log"
    mkdir -p "$corpus" "$findings"
    cp -n "$ROOT/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
    local status attempt
    for attempt in 1 2; do
        status=0
        # -timeout: prepare's child has 5 s of CPU, and the sanitizers and the
        # coverage make a decode about five times slower.
        "$FUZZ_DIR/fuzz/fuzz_$target" -max_total_time="$time" -timeout=30 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || status=$?
        # LeakSanitizer's own tracer now and then crashes while it stops the
        # threads ("Tracer caught signal"), with no report on our code and an
        # empty "test unit": no finding, so the run is made once more.
        if [ "$status" -ne 0 ] && [ "$attempt" -eq 1 ] &&
            grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
            ! grep -q -E "ERROR: (AddressSanitizer|LeakSanitizer: detected|libFuzzer)|runtime error" "$log"; then
            echo "$target: the leak checker crashed, not the target; running it again" >&2
            sed -n 's/.*Test unit written to \([^ ]*\).*/\1/p' "$log" | xargs -r rm -f
            mv "$log" "$log.leak-checker-crash"
            continue
        fi
        break
    done
    local runs rate
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
    echo "${runs:-0} ${rate:-0} $time" >"$stats/$target.$round"
    if [ "$status" -ne 0 ]; then
        touch "$stats/$target.finding"
        printf '%-16s FINDING  (exit %s) see %s\n' "$target" "$status" "$log"
        grep -m 5 -E "ERROR|check failed|runtime error|Test unit written" "$log" || true
    fi
    return "$status"
}

# run_round ROUND TARGET:SECONDS...: the runs, longest first, two at a time.
failed=0
run_round() {
    local round=$1
    shift
    local running=0 job
    while read -r job; do
        if [ "$running" -ge "$lanes" ]; then
            wait -n || failed=1
            running=$((running - 1))
        fi
        run_target "${job%:*}" "${job#*:}" "$round" &
        running=$((running + 1))
    done < <(printf '%s\n' "$@" | sort -t: -k2,2nr)
    while [ "$running" -gt 0 ]; do
        wait -n || failed=1
        running=$((running - 1))
    done
}

count=${#targets[@]}
if [ "$count" -le "$lanes" ]; then
    echo "Fuzzing ${targets[*]} for $seconds s each"
    run_round 1 "${targets[@]/%/:$seconds}"
else
    # A quarter of the time for the first round; the rest is shared out.
    per_lane=$(((count + lanes - 1) / lanes))
    first=$((seconds / 4 / per_lane))
    [ "$first" -ge 1 ] || first=1
    rest=$((seconds - first * per_lane))
    echo "Fuzzing ${targets[*]}, two at a time: $first s each, then $rest s shared by speed"
    run_round 1 "${targets[@]/%/:$first}"
    measured=()
    for target in "${targets[@]}"; do
        [ -e "$stats/$target.finding" ] && continue
        read -r _ rate _ <"$stats/$target.1"
        measured+=("$target $rate")
    done
    # Seconds in inverse proportion to the speed, no target more than a
    # lane's share of the rest; what a capped one can't use goes to the others.
    second=()
    while read -r target time; do
        second+=("$target:$time")
    done < <(printf '%s\n' "${measured[@]}" | awk -v total=$((rest * lanes)) -v cap="$rest" '
        # A target too slow to report a speed counts as one input a second.
        { name[NR] = $1; w[NR] = 1 / ($2 > 0 ? $2 : 1) }
        END {
            left = total
            do {
                sum = 0
                for (i = 1; i <= NR; i++) if (!(i in t)) sum += w[i]
                capped = 0
                for (i = 1; i <= NR; i++)
                    if (!(i in t) && left * w[i] / sum > cap) { over[i] = 1; capped = 1 }
                for (i in over) { t[i] = cap; left -= cap }
                delete over
            } while (capped)
            for (i = 1; i <= NR; i++) {
                s = (i in t) ? t[i] : (sum > 0 ? int(left * w[i] / sum) : 0)
                if (s >= 2) print name[i], s
            }
        }')
    [ ${#second[@]} -eq 0 ] || run_round 2 "${second[@]}"
fi

echo "Inputs run per target (at least $aim aimed at):"
for target in "${targets[@]}"; do
    total_runs=0 total_time=0
    for round in 1 2; do
        [ -e "$stats/$target.$round" ] || continue
        read -r runs _ time <"$stats/$target.$round"
        total_runs=$((total_runs + runs))
        total_time=$((total_time + time))
    done
    verdict=ok
    [ -e "$stats/$target.finding" ] && verdict=FINDING
    note=""
    [ "$verdict" = ok ] && [ "$total_runs" -lt "$aim" ] && note="  (below $aim: a slow or busy machine)"
    printf '%-16s %-8s %10d inputs in %4d s  %7d/s%s\n' "$target" "$verdict" "$total_runs" \
        "$total_time" "$((total_runs / (total_time > 0 ? total_time : 1)))" "$note"
done
exit "$failed"
