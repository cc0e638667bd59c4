#!/usr/bin/env bash
# Checks a manual page: it renders without a warning (an unknown macro, a
# broken escape) and has the sections every page here has.
# Usage: check_man_page.sh PAGE             exit 0 when the page is sound, 1 when not
#        check_man_page.sh --must-fail PAGE exit 0 when the check finds fault, 1 when not
# Either way, 77 when there is no groff or mandoc to check with.
set -euo pipefail
must_fail=false
if [ "$1" = --must-fail ]; then
    must_fail=true
    shift
fi
page=$1

if command -v groff >/dev/null; then
    warnings() { groff -man -Tutf8 -ww -z "$1" 2>&1; }
    render() { groff -man -Tutf8 -P-c "$1" 2>/dev/null | col -b; }
elif command -v mandoc >/dev/null; then
    warnings() { mandoc -T lint -W warning "$1" 2>&1 || true; }
    render() { mandoc -T utf8 -O width=80 "$1" | col -b; }
else
    echo "no groff or mandoc here to check $page with"
    exit 77
fi

faults=()
found=$(warnings "$page")
[ -z "$found" ] || faults+=("warns: $found")
rendered=$(render "$page")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLE "EXIT STATUS"; do
    grep -q "^$section" <<<"$rendered" || faults+=("has no $section")
done

if $must_fail; then
    if ((${#faults[@]})); then
        echo "$page: found at fault, as it should be: ${faults[*]}"
        exit 0
    fi
    echo "$page: passed the check, but it is broken"
    exit 1
fi
for fault in "${faults[@]}"; do echo "$page $fault"; done
((${#faults[@]} == 0))
