#!/usr/bin/env bash
# Runs towertime and its peers alternately, with output redirected and no
# terminal (so none waits for a key), and compares the seconds each prints
# for its solve. The host's speed drifts and flips between phases, so the
# figure is not a ratio of medians: each peer run stands between two
# towertime runs (towertime, peer, towertime), and that pair's ratio is the
# mean of the two towertime runs over the peer's. Reported per peer: the
# median of the pair ratios, and their spread (the middle half, and all).
# The peers are towertime's own program on another solver:
#   specialised  the same search, specialised on the start peg, with the three
#                top indices in registers (the goal: at most 1.15 times it)
#   recursive    the textbook recursion (the goal: at most 0.75 times it)
#   transcribed  the move rule written out line by line
# Usage: bench/compare.sh [build dir] [pairs, at least 21]
set -euo pipefail
build=${1:-build}
pairs=${2:-21}
# Fewer pairs give no median worth quoting against a host that changes phase.
if ((pairs < 21)); then
    echo "compare.sh: at least 21 pairs, not $pairs" >&2
    exit 2
fi

peers=(bench/towertime_specialised bench/towertime_recursive bench/towertime_transcribed)
names=(specialised recursive transcribed)

seconds_of() {
    "$build/tests/detached" "$build/$1" </dev/null | sed -n 's/^Scheiben: .*Dauer: \(-\{0,1\}[0-9.]*\) Sekunden$/\1/p'
}

# Median, quartiles, least and greatest of the numbers on standard input.
summary() {
    sort -g | awk '
        function at(q,   i) { i = 1 + q * (NR - 1); return v[int(i)] + (i - int(i)) * (v[int(i) + 1] - v[int(i)]) }
        { v[NR] = $1 }
        END { printf "%5.2f   middle half %5.2f to %5.2f   all %5.2f to %5.2f", at(0.5), at(0.25), at(0.75), v[1], v[NR] }'
}

ratios=()  # ratios[p]: towertime over peer p, one per pair
before=$(seconds_of towertime/towertime)
for ((pair = 1; pair <= pairs; pair++)); do
    line="pair $pair: towertime $before"
    for p in "${!peers[@]}"; do
        peer=$(seconds_of "${peers[p]}")
        after=$(seconds_of towertime/towertime)
        ratio=$(awk -v a="$before" -v b="$after" -v p="$peer" 'BEGIN { printf "%.4f", (p > 0) ? (a + b) / 2 / p : 0 }')
        ratios[p]="${ratios[p]:-} $ratio"
        line="$line  ${names[p]} $peer  towertime $after"
        before=$after
    done
    echo "$line"
done

echo "towertime's time over each peer's, per (towertime, peer, towertime) run, over $pairs pairs:"
for p in "${!peers[@]}"; do
    printf "  %-12s median %s\n" "${names[p]}" "$(tr ' ' '\n' <<<"${ratios[p]}" | grep . | summary)"
done
