#!/usr/bin/env bash
# `make dist`: the release files, in dist/:
#   towers-VERSION.tar.gz                  the source
#   towers-VERSION-linux-CPU.tar.gz        both programs, statically linked, their manual pages, a README,
#                                          LICENSE, CHANGELOG.md, and NOTICES with licenses/ for the
#                                          libraries linked in; for each preset dist-static-CPU
#   towers_VERSION_ARCH.deb                for this system (the preset dist-packages), and for each
#                                          preset dist-packages-CPU (ARCH is Debian's name of the CPU)
#   towers-VERSION-1.x86_64.rpm            made with rpmbuild from the source tarball, and
#   towers-VERSION-1.src.rpm               the source RPM that it names
#   towers-VERSION-windows-x86_64.zip
#   towers-VERSION-web.zip                 the site for browsers (the preset dist-web): its pages, each one
#                                          file to open from the disk or from any server
#   index.html, towertime.html,            the site's pages, each also on its own, to pass on alone
#   towerview.html, bench.html
#   SHA256SUMS                             over all of them
#   SHA256SUMS.asc                         its signature, with SIGNING_KEY (a gpg key of KEYS) set
# Each is built by its preset dist-* of CMakePresets.json, in its folder,
# build/PRESET. `dist.sh --source-only` makes the source tarball alone.
# Needs what `make test-cross` and `make windows` need, and dpkg-shlibdeps,
# rpmbuild and, to sign, gpg.
#
# The same source gives the same bytes, for anyone: wherever it is, under
# any umask and time zone, from a clone or from the unpacked source
# tarball, whatever its files' times. Every time stamp is SOURCE_DATE_EPOCH:
# the caller's when set, else the last commit's time, which the source
# tarball carries in packaging/source-date-epoch.
set -euo pipefail
cd "$(dirname "$0")/.."
# Files as every user's would be, and time in one zone (a zip's times are local).
umask 022
export TZ=UTC LC_ALL=C
# The release is made from the project's settings alone (its presets and
# toolchain files): none of the maker's compilers, flags or toolchain,
# which CMake would take from the environment for a build that sets none of
# its own (the Windows zip and the site's, the .deb and the RPM for this
# system), reaches it. Otherwise the same source would give other bytes.
unset CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS RC RCFLAGS CMAKE_TOOLCHAIN_FILE

say() { echo "dist: $*"; }
refuse() {
    echo "dist: $*" >&2
    exit 1
}

# What is missing is said with the Debian packages that bring it.
need() {
    command -v "$1" >/dev/null || refuse "$(cmake/package-for.sh --missing "$1")"
}
for tool in cmake dpkg-shlibdeps readelf rpmbuild gzip npm python3; do need "$tool"; done
if command -v ninja >/dev/null; then export CMAKE_GENERATOR=Ninja; fi

# Everything that can be refused is refused before anything is written.
version=$(cmake -P cmake/version.cmake 2>&1) || refuse "there is no version to release: $(sed -n 's/^  //p' <<<"$version")"
if [ -n "${SIGNING_KEY:-}" ]; then packaging/sign.sh --check-key; fi

# A clone of the project's own, not a tarball unpacked somewhere inside
# another repository.
from_git() { [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; }

if from_git && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    refuse "the working tree has uncommitted changes: the source tarball is made from the last commit, so the other files would not be built from the same source. Commit or stash them first."
fi
# The source is the last commit's files, or those that an unpacked source
# tarball lists in its SOURCE-FILES, and no other file of the tree.
if ! from_git; then
    [ -f SOURCE-FILES ] ||
        refuse "this tree is neither a clone nor an unpacked source tarball: it has no SOURCE-FILES, the list of the source's files, so nothing says which of its files are the source"
    lacking=$(while IFS= read -r file; do [ -e "$file" ] || [ -L "$file" ] || echo "$file"; done <SOURCE-FILES)
    [ -z "$lacking" ] || refuse "SOURCE-FILES lists files that this tree lacks: $(tr '\n' ' ' <<<"$lacking")"
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if from_git; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(cat packaging/source-date-epoch)
    fi
fi
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] ||
    refuse "no time for the release's files: packaging/source-date-epoch says \"$SOURCE_DATE_EPOCH\" (set SOURCE_DATE_EPOCH)"
export SOURCE_DATE_EPOCH

out=dist
# The release's presets, and the folder of each.
dist_presets=$(cmake --list-presets | sed -n 's/^ *"\(dist-[^"]*\)".*/\1/p')
folder() { echo "build/$1"; }
# Where the archives' contents are put together: beside the release builds.
work=build/dist-files

rm -rf "$out" "$work"
for preset in $dist_presets; do rm -rf "$(folder "$preset")"; done
mkdir -p "$out" "$work/stage"

# The programs alone, built by the preset dist-NAME.
build() {
    local preset=dist-$1
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset" >/dev/null
}

# A value of a build's CMake cache.
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# A toolchain file's setting of a CPU: cpu_setting aarch64 TOWERS_TRIPLE.
cpu_setting() { sed -n "s/^set($2 \(.*\))$/\1/p" "cmake/$1.cmake"; }

# The same bytes for the same files: sorted names, no owners, one time
# stamp, and modes that do not depend on the umask they were made under.
tarball() {
    local parent=$1 name=$2
    tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --mode='u+rwX,go+rX,go-w' \
        -C "$parent" -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
}

# The same tarball from a clone and from the unpacked source tarball: the
# same files, put together the same way. From a clone they are the last
# commit's, with the commit's time in packaging/source-date-epoch, and
# SOURCE-FILES, the list of them all (itself included), which the tarball
# holds; from an unpacked tarball, the files of its SOURCE-FILES alone, so
# that nothing else of the tree (a build, a file of the user's) is packed.
source_tarball() {
    local name=towers-$version
    local stage=$work/stage/$name
    say "$name.tar.gz"
    mkdir -p "$stage"
    if from_git; then
        git archive --format=tar HEAD | tar -C "$stage" -xf -
        (cd "$stage" && { find . ! -type d | sed 's|^\./||' && echo SOURCE-FILES; } | sort -u >SOURCE-FILES)
    else
        tar --verbatim-files-from -T SOURCE-FILES -cf - | tar -C "$stage" -xf -
    fi
    tarball "$work/stage" "$name"
}

# The licences and source of the libraries linked into a static build's
# programs: NOTICES, from packaging/NOTICES-linux.txt, and licenses/.
notices() {
    local cpu=$1 build=$2 stage=$3
    local compiler sources="" library path package
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
    for library in libc.a libstdc++.a libgcc.a; do
        path=$(readlink -f "$("$compiler" -print-file-name="$library")")
        package=$(dpkg -S "$path" | cut -d: -f1) || refuse "no Debian package holds $path"
        sources+=$(dpkg-query -W -f="  \${Package} \${Version} ($library),\n      from the source package \${source:Package} \${source:Version}\n" "$package")
        sources+=$'\n'
    done
    sources=${sources%$'\n'}
    sed -e "s/@VERSION@/$version/g" -e "s/@CPU@/$cpu/g" -e "s|@FOLDER@|$build|g" packaging/NOTICES-linux.txt |
        awk -v sources="$sources" '
            NR == 1 { title = $0 }
            /^@UNDERLINE@$/ { gsub(/./, "=", title); print title; next }
            /^@SOURCES@$/ { print sources; next }
            { print }' >"$stage/NOTICES"
    mkdir -p "$stage/licenses"
    cp packaging/licenses/* "$stage/licenses/"
}

# Both programs, stripped, hardened and statically linked (static-pie where
# the toolchain can), so that they run on any Linux of the CPU: bin/ and
# share/man/man1/, with a README for the tarball's users that says how they
# are linked and what they need, LICENSE, CHANGELOG.md, and the notices of
# the libraries linked in.
binary_tarball() {
    local cpu=$1
    local name=towers-$version-linux-$cpu
    local stage=$work/stage/$name
    local build about
    build=$(folder "dist-static-$cpu")
    say "$name.tar.gz"
    build "static-$cpu"
    for component in programs manual; do
        cmake --install "$build" --prefix "$stage" --component $component --strip >/dev/null
    done
    # What the README says of them is what they are.
    local header notes kernel
    header=$(readelf -h "$stage/bin/towertime") || refuse "readelf cannot read the ELF header of $name's towertime"
    notes=$(readelf -n "$stage/bin/towertime") || refuse "readelf cannot read the notes of $name's towertime"
    kernel=$(sed -n 's/.*OS: Linux, ABI: //p' <<<"$notes")
    [ -n "$kernel" ] || refuse "$name's towertime names no Linux version in its notes"
    if grep -q 'Type: *DYN' <<<"$header"; then
        about=$'They are static-pie: position-independent, so that each run is loaded\nat another address.'
    else
        about=$'They are not position-independent: this CPU\'s C library, as Debian\nbuilds it, cannot link static-pie.'
    fi
    about+=$'\n'"They need Linux $kernel or later."
    if [ "$(cached "$build" TOWERS_DOUBLES_ROUNDED_AT_ONCE_WITH_SSE2)" = 1 ]; then
        about+=$'\nThey need a processor with SSE2 (Pentium 4, Athlon 64 and later).'
    fi
    sed -e "s/@VERSION@/$version/g" -e "s/@CPU@/$cpu/g" packaging/README-linux.txt |
        awk -v about="$about" '/^@HOW_THEY_ARE_BUILT@$/ { print about; next } { print }' >"$stage/README"
    cp LICENSE CHANGELOG.md "$stage/"
    notices "$cpu" "$build" "$stage"
    tarball "$work/stage" "$name"
}

# The packages a Debian package's programs need, for the CPU they are built
# for: dpkg-shlibdeps, which for another CPU reads the libraries of its
# cross compiler (and their names, which it takes from them, lose their
# :ARCH and -ARCH-cross).
depends_of() {
    local build=$1 cpu=${2:-}
    local scratch found
    scratch=$(mktemp -d)
    mkdir "$scratch/debian"
    printf 'Source: towers\n\nPackage: towers\nArchitecture: any\n' >"$scratch/debian/control"
    cp "$build/towertime/towertime" "$build/towerview/towerview" "$scratch/"
    if [ -n "$cpu" ]; then
        local arch triple
        arch=$(cpu_setting "$cpu" TOWERS_DEBIAN_ARCH)
        triple=$(cpu_setting "$cpu" TOWERS_TRIPLE)
        found=$(cd "$scratch" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O -l"/usr/$triple/lib" towertime towerview \
            2>"$scratch/errors") || refuse "dpkg-shlibdeps failed for the .deb for $cpu: $(cat "$scratch/errors")"
        sed -e 's/^shlibs:Depends=//' -e "s/:$arch//g" -e "s/-$arch-cross//g" <<<"$found"
    else
        found=$(cd "$scratch" && dpkg-shlibdeps -O towertime towerview 2>"$scratch/errors") ||
            refuse "dpkg-shlibdeps failed for the .deb for this system: $(cat "$scratch/errors")"
        sed 's/^shlibs:Depends=//' <<<"$found"
    fi
    rm -rf "$scratch"
}

# Hardened as Debian builds its own packages (the preset dist-hardened),
# each depending on what its programs need on its own CPU.
debian_package() {
    local cpu=${1:-}
    local preset=packages${cpu:+-$cpu} build depends
    build=$(folder "dist-$preset")
    say "the .deb for ${cpu:-this system}"
    build "$preset"
    depends=$(depends_of "$build" "$cpu")
    [ -n "$depends" ] || refuse "dpkg-shlibdeps found no dependencies for the .deb ${cpu:+for $cpu}"
    cmake --preset "dist-$preset" -DTOWERS_DEB_DEPENDS="$depends" >/dev/null
    (cd "$build" && cpack -G DEB >/dev/null)
    mv "$build"/towers_"$version"_*.deb "$out/"
}

# The RPM and its source RPM, both by rpmbuild from the source tarball and
# the RPM build recipe that the build of dist-packages fills in.
rpm_packages() {
    local topdir
    topdir=$PWD/$work/rpm
    say "towers-$version-1.src.rpm and its RPM"
    mkdir -p "$topdir/SOURCES"
    cp "$out/towers-$version.tar.gz" "$topdir/SOURCES/"
    rpmbuild -ba --nodeps --quiet --define "_topdir $topdir" "$(folder dist-packages)/packaging/towers.spec" >/dev/null
    mv "$topdir"/SRPMS/towers-"$version"-1.src.rpm "$topdir"/RPMS/*/towers-"$version"-1.*.rpm "$out/"
}

# The site for browsers, with the licence: xterm.js from an npm installation
# of its own (none shared with `make web` meanwhile), and a zip whose bytes
# depend on nothing but the files (packaging/zip_folder.py); and each page
# on its own, as one may pass it on.
web_zip() {
    local name=towers-$version-web build npm=$work/npm
    build=$(folder dist-web)
    say "$name.zip"
    mkdir -p "$npm"
    cp web/package.json web/package-lock.json "$npm/"
    (cd "$npm" && npm ci --omit=dev --no-audit --no-fund >/dev/null)
    build web -DTOWERS_NODE_MODULES="$npm/node_modules"
    packaging/zip_folder.py "$build/site" "$name" "$out/$name.zip"
    cp "$build"/site/*.html "$out/"
}

windows_zip() {
    local name=towers-$version-windows-x86_64.zip build
    build=$(folder dist-windows)
    say "$name"
    build windows
    (cd "$build" && cpack >/dev/null)
    mv "$build/$name" "$out/"
}

source_tarball
if [ "${1:-}" = --source-only ]; then exit 0; fi
for cpu in $(sed -n 's/^dist-static-//p' <<<"$dist_presets"); do binary_tarball "$cpu"; done
debian_package
rpm_packages
for cpu in $(sed -n 's/^dist-packages-//p' <<<"$dist_presets"); do debian_package "$cpu"; done
windows_zip
web_zip
(cd "$out" && sha256sum -- * >SHA256SUMS)
if [ -n "${SIGNING_KEY:-}" ]; then
    packaging/sign.sh
else
    say "not signed: SIGNING_KEY (a gpg key of KEYS) is not set"
fi
say "done, stamped $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'):"
ls -l "$out"
