#!/bin/sh
# wine.sh PROGRAM.exe [ARGUMENT...]: runs a Windows program under Wine, in a
# Wine prefix of the project's own, quietly: in the user's cache folder
# (${XDG_CACHE_HOME:-$HOME/.cache}/towers/wine), where no other user can
# plant one, or a lock (TOWERS_WINEPREFIX names another prefix). A
# WINEPREFIX of the user's, and any Wine server kept running in it, is left
# alone.
#
# The prefix is made once and finished before anything else starts; only
# then does a Wine server that stays start, which makes each later start
# quick (a server started first makes key tests lose input). Wine's
# background services keep the standard streams of the call that started
# them, so a quiet wineboot starts them (when they are not up yet) with
# theirs on /dev/null: else a pipe reading a program's output would not end.
refuse() {
    echo "wine.sh: $*" >&2
    exit 1
}

if [ -n "${TOWERS_WINEPREFIX:-}" ]; then
    WINEPREFIX=$TOWERS_WINEPREFIX
else
    [ -n "${XDG_CACHE_HOME:-}" ] || [ -n "${HOME:-}" ] || refuse "neither HOME nor XDG_CACHE_HOME is set: there is no folder of the user's to keep the Wine prefix in (TOWERS_WINEPREFIX names one)"
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/towers
    mkdir -p "$cache" 2>/dev/null || refuse "$cache cannot be made, for the Wine prefix (TOWERS_WINEPREFIX names another)"
    # The user's own, and no one else's to write in: else another user
    # could plant a prefix or a lock there.
    [ -O "$cache" ] && [ ! -L "$cache" ] || refuse "$cache is not yours: the Wine prefix is kept there (TOWERS_WINEPREFIX names another)"
    case $(ls -ld "$cache") in
        d????w????* | d???????w?*) refuse "$cache may be written by others: the Wine prefix is kept there (TOWERS_WINEPREFIX names another)" ;;
    esac
    WINEPREFIX=$cache/wine
fi
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
lock=$WINEPREFIX.lock

make_prefix() {
    wineboot -i </dev/null >/dev/null 2>&1
    # Waits for the server to finish the prefix; a server that was told to
    # stay would never end, so not forever.
    timeout 120 wineserver -w </dev/null >/dev/null 2>&1 || wineserver -k </dev/null >/dev/null 2>&1
    touch "$WINEPREFIX/.towers-ready"
}

# One caller makes the prefix, holding the lock (a folder with its pid in
# it); others wait for it. A lock whose maker has ended (or that names none,
# a second after it was made) is taken over, in at most ten tries a second
# apart: one that cannot be removed is named, and the run refused.
takeovers=0
nameless=0
while [ ! -f "$WINEPREFIX/.towers-ready" ]; do
    if mkdir "$lock" 2>/dev/null; then
        echo $$ >"$lock/pid"
        [ -f "$WINEPREFIX/.towers-ready" ] || make_prefix
        rm -rf "$lock"
        continue
    fi
    maker=$(cat "$lock/pid" 2>/dev/null)
    if [ -n "$maker" ] && kill -0 "$maker" 2>/dev/null; then
        sleep 1
        continue
    fi
    if [ -z "$maker" ] && [ "$nameless" -eq 0 ]; then
        # Its maker may be about to write its pid.
        nameless=1
        sleep 1
        continue
    fi
    nameless=0
    takeovers=$((takeovers + 1))
    [ "$takeovers" -le 10 ] || refuse "the lock $lock, left by a maker that has ended, cannot be taken over: remove it"
    rm -rf "$lock" 2>/dev/null || sleep 1
done
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
exec wine "$@"
