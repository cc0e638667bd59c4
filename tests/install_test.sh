#!/usr/bin/env bash
# Installs the build into a temporary prefix, then checks that both programs
# are there and run, and that both manual pages are there and render
# without a warning.
# Usage: install_test.sh BUILD_DIR DETACHED
# DETACHED runs a program with no controlling terminal (tests/detached.cpp).
set -euo pipefail
build=$1
detached=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# man-db (GNU/Linux) or mandoc (macOS, the BSDs, some Linux systems).
if man --version 2>/dev/null | grep -q man-db; then
    render() { MANWIDTH=80 man -E UTF-8 -l "$1" 2>/dev/null; }
    warnings() { MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>&1 >/dev/null; }
elif command -v mandoc >/dev/null; then
    render() { mandoc -T utf8 -O width=80 "$1" | col -b; }
    warnings() { mandoc -T lint -W warning "$1" 2>&1 || true; }
else
    echo "no man-db or mandoc here: the manual pages are checked for presence only"
    render() { :; }
    warnings() { :; }
fi

for program in towertime towerview; do
    [ -x "$prefix/bin/$program" ] || fail "no bin/$program"
    page="$prefix/share/man/man1/$program.1"
    if [ ! -f "$page" ]; then
        fail "no share/man/man1/$program.1"
        continue
    fi
    found=$(warnings "$page")
    [ -z "$found" ] || fail "$program.1 warns: $found"
    rendered=$(render "$page")
    if [ -n "$rendered" ]; then
        for section in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLE "EXIT STATUS"; do
            grep -q "^$section" <<<"$rendered" || fail "$program.1 has no $section"
        done
    fi
done

# The installed towertime, with no terminal to wait on, runs to its report's last line.
last=$("$detached" "$prefix/bin/towertime" </dev/null | tail -n 1)
[[ $last == "Dauer 64 Sch.:"*yk ]] || fail "installed towertime ended with: $last"

# The installed towerview draws its first frame at once; once head has its
# lines, the next print ends the program by SIGPIPE.
first=$("$prefix/bin/towerview" | head -n 10 | tail -n 2 || true)
[[ $first == *"tops         7             -1             -1"*"steps: 0      start: 0" ]] ||
    fail "installed towerview began with: $first"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "installed programs and manual pages: all checks passed"
