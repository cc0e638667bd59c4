#!/bin/sh
# wine.sh PROGRAM.exe [ARGUMENT...]: runs a Windows program under Wine, in a
# Wine prefix of the project's own under /tmp (TOWERS_WINEPREFIX names
# another), quietly. A WINEPREFIX of the user's, and any Wine server kept
# running in it, is left alone.
#
# The prefix is made once and finished before anything else starts; only
# then does a Wine server that stays start, which makes each later start
# quick (a server started first makes key tests lose input). Wine's
# background services keep the standard streams of the call that started
# them, so a quiet wineboot starts them (when they are not up yet) with
# theirs on /dev/null: else a pipe reading a program's output would not end.
WINEPREFIX=${TOWERS_WINEPREFIX:-${TMPDIR:-/tmp}/towers-wine-$(id -u)}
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
# it); others wait for it. A lock whose maker has died is taken over.
while [ ! -f "$WINEPREFIX/.towers-ready" ]; do
    if mkdir "$lock" 2>/dev/null; then
        echo $$ >"$lock/pid"
        [ -f "$WINEPREFIX/.towers-ready" ] || make_prefix
        rm -rf "$lock"
    else
        maker=$(cat "$lock/pid" 2>/dev/null)
        if [ -n "$maker" ] && ! kill -0 "$maker" 2>/dev/null; then
            rm -rf "$lock"
        else
            sleep 1
        fi
    fi
done
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
exec wine "$@"
