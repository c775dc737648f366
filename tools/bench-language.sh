#!/usr/bin/env bash
# What speaking the user's language costs displayctl: the mean wall time of a
# command that only prints (convert --help) and of one that fails on its
# first check (convert of a missing file), under C.UTF-8 (no catalogue) and
# under pt_BR.UTF-8 (the catalogue opened and looked up), alternated so that
# the machine's load falls on both alike.
#   tools/bench-language.sh [BUILD_DIR [RUNS]]
set -euo pipefail
build=${1:-build}
runs=${2:-200}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
sh "$root/tests/i18n/make_locales.sh" "$locales"
export LOCPATH=$locales
unset LANGUAGE LC_MESSAGES LANG

# mean LOCALE ARGS...: milliseconds a run, over RUNS runs.
mean() {
    local locale=$1
    shift
    local start end
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do
        LC_ALL=$locale "$build/displayctl" "$@" >/dev/null 2>&1 || true
    done
    end=$(date +%s%N)
    awk -v t=$((end - start)) -v n="$runs" 'BEGIN { printf "%.2f", t / n / 1e6 }'
}

echo "displayctl, mean of $runs runs (ms), load average $(cut -d' ' -f1 /proc/loadavg):"
for args in "convert --help" "convert /nonexistent.png /tmp/out.bin"; do
    # shellcheck disable=SC2086 # the words are the arguments
    c1=$(mean C.UTF-8 $args) && p1=$(mean pt_BR.UTF-8 $args)
    # shellcheck disable=SC2086
    c2=$(mean C.UTF-8 $args) && p2=$(mean pt_BR.UTF-8 $args)
    printf '  %-40s C.UTF-8 %s / %s   pt_BR.UTF-8 %s / %s\n' "$args" "$c1" "$c2" "$p1" "$p2"
done
