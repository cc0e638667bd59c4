#!/usr/bin/env bash
# `make test-dist`, after `make dist`: checks the release files in dist/ as
# a user would take them, and what the README and each archive say of them.
#   - SHA256SUMS lists every file and matches it;
#   - the Windows zip and the site's hold what they must (windows_zip_test.sh,
#     web_zip_test.sh);
#   - the binary tarballs (one for each preset dist-static-CPU) hold what
#     their README says; their README says how the programs are really
#     built (static-pie or not, the kernel, SSE2); their NOTICES name the
#     libraries linked in, their licences and source packages, whose texts
#     are in licenses/; their files' modes are every user's; the x86-64
#     programs run as they are, with no library;
#   - each .deb depends on the package of every library its programs need,
#     on its own CPU, in versions that the systems the README names have;
#     lintian finds no error; installed (as root, on this machine) both
#     programs run and man finds both pages; removed, nothing is left;
#   - the .rpm names its source RPM, which is released and rebuilds it
#     (the same files, to the byte); rpmlint (as Fedora sets it up) finds
#     nothing that applies;
#   - a clone elsewhere, under umask 002 and another time zone, makes the
#     same source tarball; a tree with uncommitted changes is refused;
#   - the source tarball, unpacked with new file times and no git, at
#     another path, under umask 002 and another time zone, builds, passes
#     its tests, and makes the same release again, itself included, with
#     files of its user's beside the source's (which stay out of it) and
#     other compilers and flags in its environment (which it takes none of);
#   - there, a SIGNING_KEY that KEYS lacks is refused before anything is
#     written, and one that it holds (a throwaway key, added to that copy's
#     KEYS) signs; the Releasing guide's own commands then check the download.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/release/program_checks.sh
version=$(cmake -P cmake/version.cmake)
dist=$PWD/dist
if [ ! -f "$dist/SHA256SUMS" ]; then
    echo "test-dist: there is no release in dist/ to check: make dist makes it" >&2
    exit 1
fi
scratch=$(mktemp -d)
# A git repository of its own: the source tarball unpacked in it must still
# make its release as an unpacked tarball does, not as a clone.
git init -q "$scratch"
trap 'rm -rf "$scratch"' EXIT

. tests/release/shell_checks.sh

# read_output VAR COMMAND...: COMMAND's whole output into VAR, or a failure
# that says COMMAND failed (and status 1). The output is read first and
# tested after, so that a test that stops reading early (grep -q) cannot
# turn the command's failure into a pass.
read_output() {
    local into=$1 said
    shift
    if said=$("$@" 2>&1); then
        printf -v "$into" '%s' "$said"
    else
        fail "$* failed: $said"
        return 1
    fi
}

for tool in rpmlint lintian rpmbuild; do
    command -v "$tool" >/dev/null || fail "its check cannot run: $(cmake/package-for.sh --missing "$tool")"
done

check_programs() {
    local where=$1 towertime=$2 towerview=$3 wrong first
    wrong=$(towertime_prints_its_output setsid -w "$towertime") && pass "$where: towertime runs" ||
        fail "$where: towertime: $wrong"
    first=$(towerview_begins_with_first_frame "$towerview") && pass "$where: towerview runs" ||
        fail "$where: towerview began with: $first"
}

# Runs a command in FOLDER as another user might: under umask 002 and in
# another time zone.
as_another_user() {
    local folder=$1
    shift
    (umask 002 && cd "$folder" && TZ=Asia/Tokyo "$@")
}

# makes_the_same_release WHAT FOLDER [VARIABLE=VALUE...]: make dist in
# FOLDER, as another user, with those variables in its environment, releases
# the same files as dist/, byte for byte.
makes_the_same_release() {
    local what=$1 folder=$2
    shift 2
    if as_another_user "$folder" env "$@" make dist >"$folder.dist.log" 2>&1; then
        cmp -s "$folder/dist/SHA256SUMS" "$dist/SHA256SUMS" &&
            pass "$what releases the same files, byte for byte, under umask 002 and another time zone" ||
            fail "$what releases other files: $(diff "$dist/SHA256SUMS" "$folder/dist/SHA256SUMS" | tr '\n' ' ')"
    else
        tail -n 30 "$folder.dist.log"
        fail "make dist failed in $what"
    fi
}

# The entries of a tarball whose modes are not every user's (group or
# others may write).
writable_by_others() { tar -tvzf "$1" | awk '$1 ~ /^.....w|^........w/ { print $1, $NF }'; }

listed=$(sed 's/^[0-9a-f]*  //' "$dist/SHA256SUMS" | sort)
present=$(cd "$dist" && ls | grep -vx 'SHA256SUMS\|SHA256SUMS.asc' | sort)
[ "$listed" = "$present" ] || fail "SHA256SUMS lists $(tr '\n' ' ' <<<"$listed"), dist/ holds $(tr '\n' ' ' <<<"$present")"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS" || fail "SHA256SUMS does not match"
for file in "$dist"/*.tar.gz; do
    odd=$(writable_by_others "$file")
    [ -z "$odd" ] || fail "${file##*/} has entries that others may write: $odd"
done

# The binary tarballs, one for each preset dist-static-CPU.
for cpu in $(cmake --list-presets | sed -n 's/^ *"dist-static-\([^"]*\)".*/\1/p'); do
    name=towers-$version-linux-$cpu
    tarball=$scratch/$name
    tar -C "$scratch" -xzf "$dist/$name.tar.gz"
    for file in README LICENSE CHANGELOG.md NOTICES licenses/LGPL-2.1 licenses/GPL-3 \
        licenses/GCC-RUNTIME-LIBRARY-EXCEPTION bin/towertime bin/towerview share/man/man1/towertime.1 \
        share/man/man1/towerview.1; do
        [ -f "$tarball/$file" ] || fail "no $file in $name.tar.gz"
    done
    grep -q "MIT License" "$tarball/LICENSE" || fail "$name.tar.gz: LICENSE is not the MIT licence"
    grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$tarball/licenses/LGPL-2.1" || fail "$name: licenses/LGPL-2.1"
    grep -q "GNU GENERAL PUBLIC LICENSE" "$tarball/licenses/GPL-3" || fail "$name: licenses/GPL-3"
    grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$tarball/licenses/GCC-RUNTIME-LIBRARY-EXCEPTION" ||
        fail "$name: licenses/GCC-RUNTIME-LIBRARY-EXCEPTION"
    # What NOTICES must say: the libraries, their licences, each library's
    # Debian package and source package with their versions, and how to
    # build the programs again.
    for words in "GNU C Library" "Lesser General Public License" "version 2.1" "GNU C++ Library" \
        "GCC Runtime Library Exception" "towers-$version.tar.gz" "cmake --preset dist-static-$cpu" \
        "snapshot.debian.org"; do
        grep -q "$words" "$tarball/NOTICES" || fail "$name: NOTICES does not say \"$words\""
    done
    for library in libc.a libstdc++.a libgcc.a; do
        named=$(grep -F " ($library)," "$tarball/NOTICES") || true
        grep -Eq '^  [a-z0-9.+-]+ [0-9][^ ]* \(' <<<"$named" || fail "$name: NOTICES names no package of $library"
    done
    [ "$(grep -c "^      from the source package [a-z0-9.+-]* [0-9]" "$tarball/NOTICES")" = 3 ] ||
        fail "$name: NOTICES names no source package for each library"
    for program in towertime towerview; do
        elf=$tarball/bin/$program
        read_output segments env LC_ALL=C readelf -l "$elf" || continue
        ! grep -q "program interpreter" <<<"$segments" || fail "$name.tar.gz: $program is not statically linked"
        # What its README says of how it is built.
        read_output header env LC_ALL=C readelf -h "$elf" || continue
        if grep -q 'Type: *DYN' <<<"$header"; then
            grep -q "They are static-pie" "$tarball/README" || fail "$name: $program is static-pie, its README does not say so"
        else
            grep -q "They are not position-independent" "$tarball/README" ||
                fail "$name: $program is not position-independent, its README does not say so"
        fi
        read_output notes env LC_ALL=C readelf -n "$elf" || continue
        kernel=$(sed -n 's/.*OS: Linux, ABI: //p' <<<"$notes")
        grep -q "They need Linux $kernel or later." "$tarball/README" || fail "$name: its README does not say Linux $kernel"
    done
    sse2=$(sed -n 's/^TOWERS_DOUBLES_ROUNDED_AT_ONCE_WITH_SSE2:INTERNAL=//p' \
        "build/dist-static-$cpu/CMakeCache.txt")
    if [ "$sse2" = 1 ]; then
        grep -q "SSE2" "$tarball/README" || fail "$name: built for SSE2, its README does not say so"
    else
        ! grep -q "SSE2" "$tarball/README" || fail "$name: its README speaks of SSE2"
    fi
done
binaries=$scratch/towers-$version-linux-x86_64
check_programs "binary tarball" "$binaries/bin/towertime" "$binaries/bin/towerview"

# The Windows zip, and the site's.
tests/release/windows_zip_test.sh "$dist/towers-$version-windows-x86_64.zip" && pass "the Windows zip" || fail "the Windows zip"
tests/release/web_zip_test.sh "$dist/towers-$version-web.zip" "build/dist-web/site-files.txt" \
    "$dist/SHA256SUMS" && pass "the site's zip" || fail "the site's zip"

# The .debs: the licence, and a dependency on the package of every library
# that the programs need, for their own CPU, in a version that the systems
# the README names for it have.
host=$(gcc -dumpmachine)
glibc_of() {
    case $1 in
        *"Ubuntu 22.04"*) echo 2.35 ;;
        *"Ubuntu 22.10"* | *"Debian 12"*) echo 2.36 ;;
        *) echo 0 ;;
    esac
}
for deb in "$dist"/towers_"$version"_*.deb; do
    base=${deb##*/}
    copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/towers/copyright) ||
        fail "$base: no copyright file"
    grep -q "^License: Expat$" <<<"$copyright" || fail "$base: the copyright file does not name the Expat licence"
    depends=$(dpkg-deb -f "$deb" Depends)
    mkdir "$scratch/deb"
    dpkg-deb -x "$deb" "$scratch/deb"
    for soname in $(LC_ALL=C readelf -d "$scratch"/deb/usr/bin/* | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
        # The package of the same library on this system names it on every
        # CPU; the dynamic loader, whose name is the CPU's own, is libc6's.
        case $soname in
            ld-linux*) package=libc6 ;;
            *) package=$( (dpkg -S "/lib/$host/$soname" "/usr/lib/$host/$soname" 2>/dev/null || true) | head -n 1 | cut -d: -f1) ;;
        esac
        [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
            fail "$base needs $soname but does not depend on $package: $depends"
    done
    rm -rf "$scratch/deb"
    row=$(grep -F "$(sed "s/$version/X.Y.Z/" <<<"$base")" README.md | head -n 1)
    needed=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"$depends")
    have=$(glibc_of "$row")
    [ -n "$needed" ] && dpkg --compare-versions "$needed" le "$have" &&
        pass "$base: libc6 $needed, which the systems its README row names have ($have)" ||
        fail "$base depends on libc6 ${needed:-(none)}, but its README row names systems with glibc $have: $row"
done

# The .rpm: its licence, and the source RPM it names, released with it,
# which rebuilds it to the same bytes.
rpm=$dist/towers-$version-1.x86_64.rpm
[ "$(rpm -qpL "$rpm" 2>/dev/null)" = /usr/share/licenses/towers/LICENSE ] && pass "the .rpm marks its licence" ||
    fail "the .rpm's licence files: $(rpm -qpL "$rpm" 2>&1)"
[ "$(rpm -qp --qf '%{LICENSE}' "$rpm")" = MIT ] || fail "the .rpm's licence is $(rpm -qp --qf '%{LICENSE}' "$rpm")"
if read_output rpm_files rpm -qpl "$rpm"; then
    ! grep -Eqx '/usr/share/man|/usr/share/man/man1|/usr/share/doc/towers.*' <<<"$rpm_files" ||
        fail "the .rpm owns a system folder or ships Debian's files: $(tr '\n' ' ' <<<"$rpm_files")"
fi
source_rpm=$(rpm -qp --qf '%{SOURCERPM}' "$rpm")
if [ -f "$dist/$source_rpm" ] && [ "$(rpm -qp --qf '%{SOURCEPACKAGE}' "$dist/$source_rpm")" = 1 ]; then
    pass "the .rpm names its source RPM, $source_rpm, which is released"
    mkdir -p "$scratch/rpm"
    if as_another_user "$scratch/rpm" env SOURCE_DATE_EPOCH="$(rpm -qp --qf '%{BUILDTIME}' "$rpm")" \
        rpmbuild --rebuild --nodeps --quiet --define "_topdir $scratch/rpm" "$dist/$source_rpm" \
        >"$scratch/rpmbuild.log" 2>&1; then
        # The same files, to the byte, and the same dependencies: rpmbuild
        # records the source RPM's digest only when it makes both at once.
        rebuilt=$(echo "$scratch"/rpm/RPMS/*/"${rpm##*/}")
        contents() { rpm -qp --dump "$1" && rpm -qp --requires --provides "$1"; }
        [ "$(contents "$rebuilt")" = "$(contents "$rpm")" ] &&
            pass "its source RPM rebuilds the .rpm: the same files, to the byte, and dependencies" ||
            fail "the .rpm rebuilt from its source RPM differs: $(diff <(contents "$rpm") <(contents "$rebuilt") | tr '\n' ' ')"
    else
        tail -n 30 "$scratch/rpmbuild.log"
        fail "the source RPM does not rebuild"
    fi
else
    fail "the .rpm names the source RPM $source_rpm, which is not released"
fi
# rpmlint's exit status counts findings that do not apply, so its report is
# read instead, and must end in its summary: a run that did not check both
# packages (it did not start, or refused tests/release/rpmlint.toml) is a failure.
# Not applicable: no-signature (SHA256SUMS is signed, not each package),
# no-url-tag and invalid-url of Source0 (the project has no home page of
# its own to name, nor one to download the source from),
# no-manual-page-for-binary (the pages are there, in /usr/share/man/man1).
report=$(rpmlint -c tests/release/rpmlint.toml "$rpm" "$dist/$source_rpm" 2>&1) || true
if ! grep -Eq '^ *2 packages and 0 specfiles checked; [0-9]+ errors?, [0-9]+ warnings?' <<<"$report"; then
    fail "rpmlint did not check both packages: $report"
else
    findings=$(grep -E '^towers' <<<"$report" |
        grep -Ev ': (E: no-signature|W: no-url-tag|W: invalid-url Source0: |W: no-manual-page-for-binary)' || true)
    [ -z "$findings" ] && pass "rpmlint: nothing that applies" || fail "rpmlint: $findings"
fi
# lintian's exit status says whether it found an error, or could not check.
for deb in "$dist"/towers_"$version"_*.deb; do
    if report=$(lintian --fail-on error "$deb" 2>&1); then
        pass "lintian: no errors in ${deb##*/}"
    else
        fail "lintian, on ${deb##*/}: ${report:-nothing said}"
    fi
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

# From a clone: a clone of another user, at another path, makes the same
# source tarball, byte for byte, as a clone makes it (git archive, and the
# commit's time); a tree with uncommitted changes is refused, before
# anything is built. The rest of the release is built from the same files
# wherever they come from, at any path, under any umask and time zone, as
# the unpacked source tarball below proves: built again here, it would
# prove nothing more.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    clone=$scratch/a/clone/elsewhere
    source_name=towers-$version.tar.gz
    if (umask 002 && git clone -q . "$clone") &&
        as_another_user "$clone" packaging/dist.sh --source-only >"$clone.dist.log" 2>&1; then
        made=$(cd "$clone/dist" && sha256sum "$source_name")
        grep -qxF "$made" "$dist/SHA256SUMS" &&
            pass "a clone elsewhere makes the same source tarball, byte for byte, under umask 002 and another time zone" ||
            fail "a clone elsewhere makes another source tarball: $made"
    else
        tail -n 30 "$clone.dist.log"
        fail "a clone elsewhere does not make its source tarball"
    fi
    rm -rf "$clone"

    git clone -q . "$scratch/dirty"
    echo "# a local edit" >>"$scratch/dirty/README.md"
    if message=$("$scratch/dirty/packaging/dist.sh" 2>&1); then
        fail "a tree with uncommitted changes was packaged"
    else
        grep -q "uncommitted changes" <<<"$message" && pass "a dirty tree is refused" || fail "refused with: $message"
    fi
    [ ! -e "$scratch/dirty/dist" ] || fail "the refused tree has a dist/"
fi

# The source tarball, unpacked with new file times and no git, somewhere
# else, by a user with another umask and time zone: it builds and passes its
# tests as a clone does, and its own release is the same, byte for byte,
# itself included.
mkdir -p "$scratch/another/path"
tar -C "$scratch/another/path" --touch -xzf "$dist/towers-$version.tar.gz"
source=$scratch/another/path/towers-$version
[ ! -e "$source/.git" ] || fail "the source tarball holds .git"
grep -q "MIT License" "$source/LICENSE" || fail "the source tarball has no MIT LICENSE"
if as_another_user "$source" make test >"$scratch/source-build.log" 2>&1; then
    pass "the source tarball builds and passes its tests"
    built=$source/build/release
    check_programs "source tarball" "$built/towertime/towertime" "$built/towerview/towerview"
else
    tail -n 30 "$scratch/source-build.log"
    fail "the source tarball does not build or pass its tests"
fi
# The source is what its SOURCE-FILES lists, and no more: files of the
# user's beside it stay out of the release.
listed_sources=$(tar -tzf "$dist/towers-$version.tar.gz" | sed -n "s|^towers-$version/\(..*[^/]\)$|\1|p" | sort)
[ "$(sort "$source/SOURCE-FILES")" = "$listed_sources" ] && pass "SOURCE-FILES lists the source tarball's files" ||
    fail "SOURCE-FILES lists other files than the source tarball holds"
echo "a note of the user's" >"$source/notes.txt"
echo "// a file of the user's" >"$source/web/stray.js"
# The maker's compilers and flags, which the release takes none of.
probe=TOWERS_PROBE_FROM_ENV
makes_the_same_release "the source tarball, with files of its user's beside it and other compilers and flags" "$source" \
    CC=clang CXX=clang++ CFLAGS="-O0 -D$probe" CXXFLAGS="-O0 -march=native -D$probe" CPPFLAGS="-D$probe" \
    LDFLAGS="-Wl,-z,norelro" RC=false
if tar -tzf "$source/dist/towers-$version.tar.gz" | grep -E '/(notes\.txt|web/stray\.js)$'; then
    fail "the user's files reached the source tarball"
fi
taken=$(grep -l "$probe" "$source"/build/dist-*/CMakeCache.txt || true)
compilers=$(grep -H '^CMAKE_CXX_COMPILER:' "$source"/build/dist-*/CMakeCache.txt | grep -v '/dist-web/' | grep clang || true)
[ -z "$taken$compilers" ] && pass "no build of the release took the maker's compilers or flags" ||
    fail "builds of the release took the maker's settings: $taken $compilers"

# Signing, with throwaway keys (never kept: the keyring is in the scratch
# folder): a key that KEYS lacks is refused before anything is written; one
# added to this copy's KEYS signs, and the Releasing guide's commands check the
# release with KEYS as a user's keyring would have it.
export GNUPGHOME=$scratch/gnupg
mkdir -m 700 "$GNUPGHOME"
for user in signer stranger; do
    gpg --batch --quiet --passphrase '' --quick-gen-key "towers $user <$user@towers.invalid>" ed25519 sign never
done
fingerprint() { gpg --batch --with-colons --list-keys "$1" | awk -F: '$1 == "fpr" { print $10; exit }'; }
signer=$(fingerprint signer@towers.invalid)
stranger=$(fingerprint stranger@towers.invalid)
# refused: make dist SIGNING_KEY=KEY refuses it, saying WORDS, and writes nothing.
refused() {
    local key=$1 words=$2 before message
    before=$(ls -l --time-style=+%s.%N "$source/dist")
    if message=$(as_another_user "$source" make dist SIGNING_KEY="$key" 2>&1); then
        fail "make dist signed with a key that KEYS lacks"
    else
        grep -q "$words" <<<"$message" && pass "refused: $words" || fail "refused with: $message"
    fi
    [ "$(ls -l --time-style=+%s.%N "$source/dist")" = "$before" ] || fail "the refused make dist wrote into dist/"
}
refused "$signer" "KEYS holds no public key"
gpg --batch --armor --export "$signer" >>"$source/KEYS"
refused "$stranger" "is not in KEYS"
if as_another_user "$source" make sign SIGNING_KEY="$signer" >"$scratch/sign.log" 2>&1; then
    pass "a key of KEYS signs"
    check=$scratch/download
    mkdir "$check"
    cp "$source"/dist/* "$source/KEYS" "$check/"
    GNUPGHOME=$scratch/user-gnupg
    mkdir -m 700 "$GNUPGHOME"
    tests/documents/commands.py download "$check" && pass "the Releasing guide's commands check the signed release" ||
        fail "the Releasing guide's commands do not check the signed release"
else
    cat "$scratch/sign.log"
    fail "a key of KEYS does not sign"
fi

all_checks_passed "dist"
