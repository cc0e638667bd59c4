#!/usr/bin/env bash
# Runs towertime and its peers alternately, with output redirected and no
# terminal (so none waits for a key), and compares the seconds each prints
# for its solve; with valgrind, also the instructions each executes.
# Usage: [QUOTED_PAIRS=N] bench/compare.sh PAIRS BUILD...
#
# For each build folder, towertime against each peer built by the same
# compiler; then the towertime of each further build against the first
# build's (Clang's against GCC's). The peers, and what each is, are those of
# bench/peers.cmake, as each build lists them in the peers.txt of its bench/.
#
# The host's speed drifts and flips between phases, so a figure is not a
# ratio of medians: each peer run stands between two runs of the program
# measured (program, peer, program), and that pair's ratio is the mean of
# the program's two runs over the peer's. Reported: the median of the pair
# ratios, and their spread (the middle half, and all). Instructions are
# exact, the same on every run.
set -euo pipefail
pairs=${1:-}
if [[ ! $pairs =~ ^[0-9]+$ ]] || (($# < 2)); then
    echo "usage: bench/compare.sh PAIRS BUILD..." >&2
    exit 2
fi
shift
builds=("$@")
if ((pairs < 1)); then
    echo "compare.sh: at least one pair" >&2
    exit 2
fi
# Fewer than QUOTED_PAIRS (make bench's own amount) give no median worth
# quoting against a host that changes phase.
if [ -n "${QUOTED_PAIRS:-}" ] && ((pairs < QUOTED_PAIRS)); then
    echo "compare.sh: $pairs pairs, too few for figures to quote ($QUOTED_PAIRS or more are)"
fi
here=$(dirname "$0")
first=${builds[0]}

seconds_of() {
    "$first/tests/programs/detached" "$1" </dev/null | sed -n 's/^Scheiben: .*Dauer: \(-\{0,1\}[0-9.]*\) Sekunden$/\1/p'
}

# A build's compiler, as its CMake cache names it.
compiler_of() {
    local compiler flags
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$1/CMakeCache.txt")
    flags=$(sed -n 's/^CMAKE_CXX_FLAGS:[A-Z]*=//p' "$1/CMakeCache.txt")
    echo "$("$compiler" --version | head -n 1)${flags:+, $flags}"
}

# Median, quartiles, least and greatest of the numbers on standard input.
summary() {
    sort -g | awk '
        function at(q,   i) { i = 1 + q * (NR - 1); return v[int(i)] + (i - int(i)) * (v[int(i) + 1] - v[int(i)]) }
        { v[NR] = $1 }
        END { printf "median %5.2f   middle half %5.2f to %5.2f   all %5.2f to %5.2f", at(0.5), at(0.25), at(0.75), v[1], v[NR] }'
}

# pair_ratios PROGRAM PEER: the summary of PROGRAM's time over PEER's.
pair_ratios() {
    local program=$1 peer=$2 before after between pair
    before=$(seconds_of "$program")
    for ((pair = 1; pair <= pairs; pair++)); do
        between=$(seconds_of "$peer")
        after=$(seconds_of "$program")
        awk -v a="$before" -v b="$after" -v p="$between" 'BEGIN { printf "%.4f\n", (p > 0) ? (a + b) / 2 / p : 0 }'
        before=$after
    done | summary
}

instructions() { "$here/instructions.sh" count "$first/tests/programs/detached" "$1"; }

# goal_of MEASURE LINE: the goal for MEASURE (time, instructions) that a
# line of peers.txt gives; nothing when it gives none.
goal_of() { sed -n "s/.* $1 \([0-9.]*\).*/\1/p" <<<"$2"; }

for build in "${builds[@]}"; do
    echo "$build: $(compiler_of "$build")"
    mapfile -t peers <"$build/bench/peers.txt"
    if command -v valgrind >/dev/null; then
        for line in "${peers[@]}"; do
            goal=$(goal_of instructions "$line")
            [ -n "$goal" ] || continue
            peer=${line%% *}
            awk -v a="$(instructions "$build/towertime/towertime")" -v b="$(instructions "$build/bench/towertime_$peer")" \
                -v peer="$peer" -v goal="$goal" 'BEGIN { printf "  instructions: towertime %.3f G, %s %.3f G: %.3f times (goal: at most %s)\n",
                    a / 1e9, peer, b / 1e9, a / b, goal }'
        done
    else
        echo "  instructions: not counted, valgrind is not installed"
    fi
    echo "  towertime's time over each peer's, in $pairs (towertime, peer, towertime) runs:"
    for line in "${peers[@]}"; do
        peer=${line%% *}
        goal=$(goal_of time "$line")
        printf "    %-12s %s%s\n" "$peer" "$(pair_ratios "$build/towertime/towertime" "$build/bench/towertime_$peer")" \
            "${goal:+   (goal: at most $goal)}"
    done
done
for build in "${builds[@]:1}"; do
    echo "$build's towertime over $first's, in $pairs runs:"
    echo "    $(pair_ratios "$build/towertime/towertime" "$first/towertime/towertime")"
done
