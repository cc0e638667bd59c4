#!/usr/bin/env bash
# cmake/wine.sh with a user's own Wine prefix, with a lock left by a run
# that was killed, and with another user's lock and prefix at the shared
# path under /tmp that it once used: it never hangs, keeps its prefix in the
# user's own cache folder, refuses one that is not the user's, and leaves
# the user's prefix as it was. Usage: wine_script_test.sh WINDOWS_BUILD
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
    WINEPREFIX=$scratch/home/.cache/towers/wine wineserver -k >/dev/null 2>&1 || true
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

# What another user could plant at a shared path of /tmp: a lock that is
# no folder, which no maker ever removes, and a prefix of theirs. The
# prefix is the user's own, in their cache folder: neither is in its way.
home=$scratch/home
shared=$scratch/tmp/towers-wine-$(id -u)
mkdir -p "$home" "$shared" "$scratch/tmp"
echo 1 >"$shared.lock"
if [ "$(id -u)" = 0 ]; then chown -R nobody "$shared" "$shared.lock"; fi
runs_towertime env -u XDG_CACHE_HOME -u TOWERS_WINEPREFIX HOME="$home" TMPDIR="$scratch/tmp" ||
    fail "with another user's lock and prefix in /tmp, towertime did not run"
[ -f "$home/.cache/towers/wine/.towers-ready" ] || fail "the prefix is not in the user's cache folder"
WINEPREFIX=$home/.cache/towers/wine wineserver -k >/dev/null 2>&1 || true

# A cache folder that others may write in, or that is not the user's, is
# refused at once, with a sentence that names it.
refused() {
    local what=$1 said
    if said=$(timeout 60 env -u XDG_CACHE_HOME -u TOWERS_WINEPREFIX HOME="$2" "$wine_sh" "$towertime" </dev/null 2>&1); then
        fail "$what was taken"
    else
        grep -qF "wine.sh: $2/.cache/towers $3" <<<"$said" && pass "$what is refused" || fail "$what: $said"
    fi
}
mkdir -p "$scratch/shared-home/.cache/towers"
chmod g+w "$scratch/shared-home/.cache/towers"
refused "a cache folder that others may write in" "$scratch/shared-home" "may be written by others"
if [ "$(id -u)" = 0 ]; then
    mkdir -p "$scratch/other-home/.cache/towers"
    chown nobody "$scratch/other-home/.cache/towers"
    refused "a cache folder of another user's" "$scratch/other-home" "is not yours"
fi

all_checks_passed "wine.sh"
