#!/usr/bin/env bash
# Runs towertime and its peers alternately, with output redirected and no
# terminal (so none waits for a key), and compares the seconds each prints
# for its solve: the median of each, and towertime's ratio to each median.
# The peers are towertime's own program on another solver:
#   specialised  the same search, specialised on the start peg, with the three
#                top indices in registers (the goal: at most 1.25 times it)
#   recursive    the textbook recursion (the goal: at most 0.75 times it)
#   transcribed  the move rule written out line by line
# Usage: bench/compare.sh [build dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}

programs=(towertime/towertime bench/towertime_specialised bench/towertime_recursive bench/towertime_transcribed)
names=(towertime specialised recursive transcribed)

seconds_of() {
    "$build/tests/detached" "$build/$1" </dev/null | sed -n 's/^Scheiben: .*Dauer: \(-\{0,1\}[0-9.]*\) Sekunden$/\1/p'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

samples=()  # samples[p] holds program p's seconds, space-separated
for ((run = 1; run <= runs; run++)); do
    line="run $run:"
    for p in "${!programs[@]}"; do
        s=$(seconds_of "${programs[p]}")
        samples[p]="${samples[p]:-} $s"
        line="$line ${names[p]} $s"
    done
    echo "$line"
done

medians=()
for p in "${!programs[@]}"; do
    medians[p]=$(tr ' ' '\n' <<<"${samples[p]}" | grep . | median)
done
echo "median of $runs runs, seconds, and towertime's ratio to each:"
for p in "${!programs[@]}"; do
    awk -v name="${names[p]}" -v m="${medians[p]}" -v t="${medians[0]}" \
        'BEGIN { printf "  %-12s %7.3f s  %5.2f\n", name, m, t / m }'
done
