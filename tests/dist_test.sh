#!/usr/bin/env bash
# `make test-dist`, after `make dist`: checks the release files in dist/ as
# a user would take them.
#   - SHA256SUMS matches every file;
#   - the binary tarball's programs run as they are, with no library;
#   - the .deb installs (as root, on this machine), both programs run from
#     /usr/bin, man finds both pages; removed, it leaves nothing behind;
#   - lintian finds no error in either .deb;
#   - the unpacked source tarball builds and passes its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/program_checks.sh
version=$(packaging/version.sh)
dist=$PWD/dist
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

. tests/shell_checks.sh

check_programs() {
    local where=$1 towertime=$2 towerview=$3 last first
    last=$(towertime_ends_with_report setsid -w "$towertime") && pass "$where: towertime runs" ||
        fail "$where: towertime ended with: $last"
    first=$(towerview_begins_with_first_frame "$towerview") && pass "$where: towerview runs" ||
        fail "$where: towerview began with: $first"
}

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS" || fail "SHA256SUMS does not match"

# The binary tarball
tar -C "$scratch" -xzf "$dist/towers-$version-linux-x86_64.tar.gz"
binaries=$scratch/towers-$version-linux-x86_64
check_programs "binary tarball" "$binaries/bin/towertime" "$binaries/bin/towerview"
for program in towertime towerview; do
    if ldd "$binaries/bin/$program" >/dev/null 2>&1; then fail "$program in the binary tarball needs libraries"; fi
    [ -f "$binaries/share/man/man1/$program.1" ] || fail "no $program.1 in the binary tarball"
done

# The Windows zip
tests/windows_zip_test.sh "$dist/towers-$version-windows-x86_64.zip" && pass "the Windows zip" || fail "the Windows zip"

# The Debian packages
for deb in "$dist"/towers_"$version"_*.deb; do
    errors=$(lintian --fail-on none "$deb" 2>/dev/null | grep '^E:' || true)
    [ -z "$errors" ] && pass "lintian: no errors in ${deb##*/}" || fail "lintian: $errors"
done
if [ "$(id -u)" = 0 ]; then
    deb=$dist/towers_${version}_amd64.deb
    if dpkg -s towers >/dev/null 2>&1; then
        fail "towers is installed already: not touching it"
    else
        trap 'dpkg --purge towers >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
        mapfile -t files < <(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | grep -v '/$')
        dpkg -i "$deb" >/dev/null && pass "the .deb installs" || fail "the .deb does not install"
        check_programs "installed .deb" /usr/bin/towertime /usr/bin/towerview
        for program in towertime towerview; do
            page=$(man -w "$program" 2>/dev/null || true)
            [ "$page" = "/usr/share/man/man1/$program.1.gz" ] && pass "man finds $program" || fail "man finds for $program: '$page'"
        done
        dpkg --purge towers >/dev/null && pass "the .deb is removed" || fail "the .deb is not removed"
        for file in "${files[@]}"; do
            [ ! -e "$file" ] || fail "left behind: $file"
        done
        [ ! -e /usr/share/doc/towers ] || fail "left behind: /usr/share/doc/towers"
        ! dpkg -s towers >/dev/null 2>&1 || fail "dpkg still knows towers"
    fi
else
    echo "not root: the .deb is not installed"
fi

# The source tarball, unpacked, builds and passes its tests as a clone does.
tar -C "$scratch" -xzf "$dist/towers-$version.tar.gz"
source=$scratch/towers-$version
[ ! -e "$source/.git" ] || fail "the source tarball holds .git"
if make -C "$source" test >"$scratch/source-build.log" 2>&1; then
    pass "the source tarball builds and passes its tests"
    check_programs "source tarball" "$source/build/towertime/towertime" "$source/build/towerview/towerview"
else
    tail -n 30 "$scratch/source-build.log"
    fail "the source tarball does not build or pass its tests"
fi

all_checks_passed "dist"
