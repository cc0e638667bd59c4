#!/bin/sh
# Instructions executed by whole runs of towertime and its peers, counted by
# valgrind's callgrind: the same count on every run, whatever else the
# machine is doing, unlike their times. Each runs with no terminal (through
# DETACHED, tests/programs/detached.cpp), so that towertime waits for no key.
#
#   instructions.sh count DETACHED PROGRAM      the count, alone on a line
#   instructions.sh check MAX DETACHED TOWERTIME PEER
#                                               both counts and their ratio;
#                                               fails when TOWERTIME executes
#                                               more than MAX times PEER's,
#                                               or when PEER does not print
#                                               towertime's output
#
# Exit status 77 when valgrind is not installed: nothing can be counted.
set -eu
if ! command -v valgrind >/dev/null 2>&1; then
    "$(dirname "$0")/../cmake/package-for.sh" --missing valgrind
    exit 77
fi

count() {
    detached=$1 program=$2
    counted=$("$detached" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" 2>&1 >/dev/null </dev/null |
        sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p')
    if [ -z "$counted" ]; then
        echo "callgrind counted nothing for $program" >&2
        return 1
    fi
    echo "$counted"
}

case ${1:-} in
    count)
        count "$2" "$3"
        ;;
    check)
        max=$2
        # A peer that skipped work would make the check harder to pass, not
        # easier; one that printed something else would measure nothing.
        if ! "$3" "$5" </dev/null | python3 "$(dirname "$0")/../tests/towertime_output.py"; then
            echo "$5 does not print towertime's output" >&2
            exit 1
        fi
        towertime=$(count "$3" "$4")
        peer=$(count "$3" "$5")
        echo "towertime: $towertime instructions"
        echo "peer:      $peer instructions ($5)"
        awk -v a="$towertime" -v b="$peer" 'BEGIN { printf "towertime over the peer: %.3f", a / b }'
        echo " (at most $max)"
        # The counts themselves, not the ratio as printed, rounded.
        awk -v a="$towertime" -v b="$peer" -v m="$max" 'BEGIN { exit !(a <= m * b) }'
        ;;
    *)
        sed -n '2,15s/^# \{0,1\}//p' "$0" >&2
        exit 2
        ;;
esac
