#!/usr/bin/env bash
# `make test-dist`, after `make dist`: checks the release files in dist/ as
# a user would take them.
#   - SHA256SUMS matches every file;
#   - the binary tarball's programs run as they are, with no library;
#   - the .deb installs (as root, on this machine), both programs run from
#     /usr/bin, man finds both pages; removed, it leaves nothing behind;
#   - lintian finds no error in any .deb, nor rpmlint (as Fedora sets it
#     up) in the .rpm beyond the checks that do not apply;
#   - every archive carries the licence;
#   - a tree with uncommitted changes is refused;
#   - the unpacked source tarball builds and passes its tests, and its own
#     `make dist`, at another path inside another git repository, signed with a throwaway
#     key, gives the same bytes for every file built, and a signature that
#     verifies.
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/program_checks.sh
version=$(packaging/version.sh)
dist=$PWD/dist
scratch=$(mktemp -d)
# A git repository of its own: the source tarball unpacked in it must still
# make its release as an unpacked tarball does, not as a clone.
git init -q "$scratch"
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

# The binary tarballs, one for each preset dist-static-CPU: what each
# holds; the x86-64 programs run as they are.
for arch in $(cmake --list-presets | sed -n 's/^ *"dist-static-\([^"]*\)".*/\1/p'); do
    name=towers-$version-linux-$arch
    tar -C "$scratch" -xzf "$dist/$name.tar.gz"
    for file in README LICENSE CHANGELOG.md bin/towertime bin/towerview share/man/man1/towertime.1 \
        share/man/man1/towerview.1; do
        [ -f "$scratch/$name/$file" ] || fail "no $file in $name.tar.gz"
    done
    grep -q "MIT License" "$scratch/$name/LICENSE" || fail "$name.tar.gz: LICENSE is not the MIT licence"
    for program in towertime towerview; do
        ! readelf -l "$scratch/$name/bin/$program" | grep -q "program interpreter" ||
            fail "$name.tar.gz: $program is not statically linked"
    done
done
binaries=$scratch/towers-$version-linux-x86_64
check_programs "binary tarball" "$binaries/bin/towertime" "$binaries/bin/towerview"
for program in towertime towerview; do
    readelf -h "$binaries/bin/$program" | grep -q "DYN (Position-Independent" && pass "$program is static-pie" ||
        fail "$program in the x86-64 tarball is not position-independent"
done

# The Windows zip
tests/windows_zip_test.sh "$dist/towers-$version-windows-x86_64.zip" && pass "the Windows zip" || fail "the Windows zip"

# The packages, and the licence in each
for deb in "$dist"/towers_"$version"_*.deb; do
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/towers/copyright | grep -q "^License: Expat$" ||
        fail "${deb##*/}: the copyright file does not name the Expat licence"
done
rpm=$dist/towers-$version-1.x86_64.rpm
[ "$(rpm -qpL "$rpm" 2>/dev/null)" = /usr/share/licenses/towers/LICENSE ] && pass "the .rpm marks its licence" ||
    fail "the .rpm's licence files: $(rpm -qpL "$rpm" 2>&1)"
[ "$(rpm -qp --qf '%{LICENSE}' "$rpm")" = MIT ] || fail "the .rpm's licence is $(rpm -qp --qf '%{LICENSE}' "$rpm")"
! rpm -qpl "$rpm" | grep -Eqx '/usr/share/man|/usr/share/man/man1|/usr/share/doc/towers.*' ||
    fail "the .rpm owns a system folder or ships Debian's files: $(rpm -qpl "$rpm" | tr '\n' ' ')"
# Not applicable: no-signature (SHA256SUMS is signed, not each package),
# no-url-tag (the project has no home page of its own),
# no-manual-page-for-binary (the pages are there, in /usr/share/man/man1).
findings=$(rpmlint -c tests/rpmlint.toml "$rpm" 2>/dev/null | grep -E '^towers' |
    grep -Ev ': (E: no-signature|W: no-url-tag|W: no-manual-page-for-binary)' || true)
[ -z "$findings" ] && pass "rpmlint: nothing that applies" || fail "rpmlint: $findings"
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

# A tree with uncommitted changes is refused, before anything is built.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    git clone -q . "$scratch/dirty"
    echo "# a local edit" >>"$scratch/dirty/README.md"
    if message=$("$scratch/dirty/packaging/dist.sh" 2>&1); then
        fail "a tree with uncommitted changes was packaged"
    else
        grep -q "uncommitted changes" <<<"$message" && pass "a dirty tree is refused" || fail "refused with: $message"
    fi
    [ ! -e "$scratch/dirty/dist" ] || fail "the refused tree has a dist/"
fi

# The source tarball, unpacked, builds and passes its tests as a clone does.
tar -C "$scratch" -xzf "$dist/towers-$version.tar.gz"
source=$scratch/towers-$version
[ ! -e "$source/.git" ] || fail "the source tarball holds .git"
grep -q "MIT License" "$source/LICENSE" || fail "the source tarball has no MIT LICENSE"
if make -C "$source" test >"$scratch/source-build.log" 2>&1; then
    pass "the source tarball builds and passes its tests"
    check_programs "source tarball" "$source/build/towertime/towertime" "$source/build/towerview/towerview"
else
    tail -n 30 "$scratch/source-build.log"
    fail "the source tarball does not build or pass its tests"
fi

# Its own release, signed with a throwaway key (never kept: the keyring is
# in the scratch folder): every file built is the same, byte for byte, and
# the signature verifies. Only the source tarball itself is made another
# way there (tar, not git archive).
export GNUPGHOME=$scratch/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key "towers release check <check@towers.invalid>" ed25519 sign never
key=$(gpg --batch --list-keys --with-colons | awk -F: '$1 == "fpr" { print $10; exit }')
if make -C "$source" dist SIGNING_KEY="$key" >"$scratch/source-dist.log" 2>&1; then
    again=$(grep -v " towers-$version.tar.gz$" "$source/dist/SHA256SUMS")
    first=$(grep -v " towers-$version.tar.gz$" "$dist/SHA256SUMS")
    [ "$again" = "$first" ] && pass "the source tarball's release is the same, byte for byte" ||
        fail "the source tarball's release differs: $(diff <(echo "$first") <(echo "$again") | tr '\n' ' ')"
    gpg --batch --verify "$source/dist/SHA256SUMS.asc" "$source/dist/SHA256SUMS" 2>/dev/null &&
        pass "SHA256SUMS.asc verifies" || fail "SHA256SUMS.asc does not verify"
else
    tail -n 30 "$scratch/source-dist.log"
    fail "the source tarball's make dist failed"
fi

all_checks_passed "dist"
