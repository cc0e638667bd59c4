#!/bin/sh
# wine.sh PROGRAM.exe [ARGUMENT...]: runs a Windows program under Wine, in a
# Wine prefix of the project's own under /tmp, quietly.
#
# The prefix is made once and finished before anything else starts; only
# then does a Wine server that stays start, which makes each later start
# quick (a server started first makes key tests lose input). Wine's
# background services keep the standard streams of the call that started
# them, so a quiet wineboot starts them (when they are not up yet) with
# theirs on /dev/null: else a pipe reading a program's output would not end.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/towers-wine-$(id -u)}"
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

make_prefix() {
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    touch "$WINEPREFIX/.towers-ready"
}

if [ ! -f "$WINEPREFIX/.towers-ready" ]; then
    # One caller makes the prefix; others wait for it, but not for a maker
    # that died: after two minutes they make it themselves.
    if mkdir "$WINEPREFIX.lock" 2>/dev/null; then
        make_prefix
        rmdir "$WINEPREFIX.lock"
    else
        waited=0
        while [ ! -f "$WINEPREFIX/.towers-ready" ] && [ "$waited" -lt 120 ]; do
            sleep 1
            waited=$((waited + 1))
        done
        [ -f "$WINEPREFIX/.towers-ready" ] || make_prefix
    fi
fi
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
exec wine "$@"
