#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# SECONDS (60 unless given) on a copy of its seed corpus, two at a time.
#   tools/fuzz.sh [SECONDS] [TARGET...]      TARGET: png_file, conversion, ...
# A finding (crash, sanitizer report, leak, hang or broken check) is kept in
# build-fuzz/findings/TARGET/ and makes the command fail; replay one with
#   build-fuzz/fuzz/fuzz_TARGET build-fuzz/findings/TARGET/crash-...
set -euo pipefail
seconds=${1:-60}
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

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: the seeds and what earlier runs found, a time-limited run,
# its log in build-fuzz/logs/.
run_target() {
    local target=$1
    local corpus="$FUZZ_DIR/corpus/$target" findings="$FUZZ_DIR/findings/$target"
    local log="$FUZZ_DIR/logs/$target.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    cp -n "$ROOT/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
    local status=0
    "$FUZZ_DIR/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || status=$?
    local runs rate
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
    if [ "$status" -eq 0 ]; then
        printf '%-16s ok       %10s runs  %7s exec/s\n' "$target" "${runs:-?}" "${rate:-?}"
    else
        printf '%-16s FINDING  (exit %s) see %s\n' "$target" "$status" "$log"
        grep -m 5 -E "ERROR|check failed|runtime error|Test unit written" "$log" || true
    fi
    return "$status"
}

echo "Fuzzing ${targets[*]} for ${seconds} s each, two at a time"
failed=0
running=0
for target in "${targets[@]}"; do
    if [ ! -x "$FUZZ_DIR/fuzz/fuzz_$target" ]; then
        echo "fuzz.sh: no target fuzz_$target" >&2
        failed=1
        continue
    fi
    if [ "$running" -ge 2 ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run_target "$target" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
