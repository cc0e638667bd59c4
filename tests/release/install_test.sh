#!/usr/bin/env bash
# Installs the build into a temporary prefix, then checks that both programs
# are there and run, and that both manual pages are there and render
# without a warning.
# Usage: install_test.sh BUILD_DIR DETACHED [EMULATOR...]
# DETACHED runs a program with no controlling terminal (tests/programs/detached.cpp).
# A cross build's programs run under EMULATOR (qemu-user and its arguments).
set -euo pipefail
here=$(dirname "$0")
. "$here/program_checks.sh"
build=$1
detached=$2
emulator=("${@:3}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

. "$here/shell_checks.sh"

for program in towertime towerview; do
    [ -x "$prefix/bin/$program" ] || fail "no bin/$program"
    page="$prefix/share/man/man1/$program.1"
    if [ ! -f "$page" ]; then
        fail "no share/man/man1/$program.1"
        continue
    fi
    status=0
    "$here/check_man_page.sh" "$page" || status=$?
    case $status in
        0) ;;
        77) echo "the manual pages are checked for presence only" ;;
        *) fail "$program.1 is not sound" ;;
    esac
done

wrong=$(towertime_prints_its_output ${emulator[@]+"${emulator[@]}"} "$detached" ${emulator[@]+"${emulator[@]}"} \
    "$prefix/bin/towertime") || fail "installed towertime: $wrong"
first=$(towerview_begins_with_first_frame ${emulator[@]+"${emulator[@]}"} "$prefix/bin/towerview") ||
    fail "installed towerview began with: $first"

all_checks_passed "installed programs and manual pages"
