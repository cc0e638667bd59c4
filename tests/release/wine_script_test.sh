#!/usr/bin/env bash
# cmake/wine.sh with a user's own Wine prefix and with a lock left by a run
# that was killed: it never hangs, and leaves the user's prefix as it was.
# Usage: wine_script_test.sh WINDOWS_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wine_sh=$here/../../cmake/wine.sh
towertime=$1/towertime/towertime.exe
scratch=$(mktemp -d)
user=$scratch/user-prefix
fresh=$scratch/fresh-prefix
cleanup() {
    WINEPREFIX=$user wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$fresh wineserver -k >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

. "$here/shell_checks.sh"

# towertime without a terminal ends after its report; at most five minutes,
# a prefix to make included.
runs_towertime() {
    local last
    last=$(timeout 300 setsid -w "$@" "$wine_sh" "$towertime" </dev/null 2>/dev/null | tail -n 1 | tr -d '\r')
    [[ $last == "Dauer 64 Sch.:"*yk ]]
}

# A user's prefix with a Wine server kept running in it.
mkdir "$user"
WINEPREFIX=$user wineserver -p >/dev/null 2>&1 </dev/null
before=$(ls -lAR "$user")
runs_towertime env WINEPREFIX="$user" || fail "with a user's WINEPREFIX and its kept server, towertime did not run"
[ "$(ls -lAR "$user")" = "$before" ] || fail "the user's prefix was changed: $(ls -AR "$user")"

# A lock left behind by a maker that was killed: taken over at once.
mkdir "$fresh.lock"
sh -c 'echo $$' >"$fresh.lock/pid"  # a process that has ended
runs_towertime env TOWERS_WINEPREFIX="$fresh" || fail "with a dead maker's lock, towertime did not run"
[ ! -e "$fresh.lock" ] || fail "the lock is still there"
rm -rf "$fresh.lock"

all_checks_passed "wine.sh"
