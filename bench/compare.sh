#!/usr/bin/env bash
# Runs towertime and the line-by-line baseline alternately, with output
# redirected and no terminal (so neither waits for a key), and compares the
# seconds each prints for its solve: medians and their ratio.
# Usage: bench/compare.sh [build dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}

seconds_of() {
    "$build/tests/detached" "$1" </dev/null | sed -n 's/^Scheiben: .*Dauer: \(-\{0,1\}[0-9.]*\) Sekunden$/\1/p'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

engine=()
baseline=()
for ((run = 1; run <= runs; run++)); do
    engine+=("$(seconds_of "$build/towertime/towertime")")
    baseline+=("$(seconds_of "$build/bench/towertime_transcribed")")
    echo "run $run: towertime ${engine[run - 1]} s, line-by-line ${baseline[run - 1]} s"
done
engine_median=$(printf '%s\n' "${engine[@]}" | median)
baseline_median=$(printf '%s\n' "${baseline[@]}" | median)
awk -v e="$engine_median" -v b="$baseline_median" 'BEGIN {
    printf "median of %d runs: towertime %.3f s, line-by-line %.3f s, ratio %.2f\n", '"$runs"', e, b, e / b
}'
