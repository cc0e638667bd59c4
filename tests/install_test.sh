#!/usr/bin/env bash
# Installs the build into a temporary prefix, then checks that both programs
# are there and run, and that both manual pages are there and render
# without a warning.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for program in towertime towerview; do
    [ -x "$prefix/bin/$program" ] || fail "no bin/$program"
    page="$prefix/share/man/man1/$program.1"
    if [ ! -f "$page" ]; then
        fail "no share/man/man1/$program.1"
        continue
    fi
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man -l $program.1 failed"
    [ -z "$warnings" ] || fail "man -l $program.1 warns: $warnings"
    rendered=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLE "EXIT STATUS"; do
        grep -q "^$section" <<<"$rendered" || fail "$program.1 has no $section"
    done
done

# The installed towertime, with no terminal to wait on, runs to its report's last line.
last=$(setsid -w "$prefix/bin/towertime" </dev/null | tail -n 1)
[[ $last == "Dauer 64 Sch.:"*yk ]] || fail "installed towertime ended with: $last"

# The installed towerview draws its first frame at once.
first=$(timeout 30 "$prefix/bin/towerview" | head -n 10 | tail -n 2 || true)
[[ $first == *"tops         7             -1             -1"*"steps: 0      start: 0" ]] ||
    fail "installed towerview began with: $first"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "installed programs and manual pages: all checks passed"
