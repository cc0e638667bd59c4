#!/usr/bin/env bash
# `make dist`: the release files, in dist/:
#   towers-VERSION.tar.gz                  the source
#   towers-VERSION-linux-CPU.tar.gz        both programs, statically linked, their manual pages, a README,
#                                          LICENSE and CHANGELOG.md; for each preset dist-static-CPU
#   towers_VERSION_ARCH.deb                for this system (the preset dist-packages), and for each
#                                          preset dist-packages-CPU (ARCH is Debian's name of the CPU)
#   towers-VERSION-1.x86_64.rpm
#   towers-VERSION-windows-x86_64.zip
#   SHA256SUMS                             over all of them
#   SHA256SUMS.asc                         its signature, with SIGNING_KEY (a gpg key id) set
# Each is built by its preset dist-* of CMakePresets.json, in the folder the
# preset names.
# Needs what `make test-cross` and `make windows` need, and dpkg-shlibdeps,
# rpmbuild and, to sign, gpg.
#
# The same source gives the same bytes, wherever it is built: every time
# stamp is SOURCE_DATE_EPOCH, which is the caller's when set, else the last
# commit's time, else (an unpacked source tarball, without git) the time of
# its newest file, which git archive set to the commit's.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "dist: $*"; }
refuse() {
    echo "dist: $*" >&2
    exit 1
}

# What is missing is said with the Debian packages that bring it.
need() {
    command -v "$1" >/dev/null || refuse "$1 is not installed. Install it with: $(cmake/package-for.sh "$1") (Debian, Ubuntu)"
}
for tool in cmake dpkg-shlibdeps rpmbuild gzip; do need "$tool"; done
if [ -n "${SIGNING_KEY:-}" ]; then need gpg; fi
if command -v ninja >/dev/null; then export CMAKE_GENERATOR=Ninja; fi

# A clone of the project's own, not a tarball unpacked somewhere inside
# another repository.
from_git() { [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; }

if from_git && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    refuse "the working tree has uncommitted changes: the source tarball is made from the last commit, so the other files would not be built from the same source. Commit or stash them first."
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if from_git; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(find . -path ./dist -prune -o -path './build*' -prune -o -type f -printf '%T@\n' |
            sort -n | tail -n 1 | cut -d. -f1)
    fi
fi
export SOURCE_DATE_EPOCH

version=$(packaging/version.sh)
[ -n "$version" ] || refuse "CHANGELOG.md's first section is not \"## X.Y.Z (YYYY-MM-DD)\": there is no version to release."
out=dist
work=build-dist  # where the archives' contents are put together
# The release's presets, and the folder of each.
dist_presets=$(cmake --list-presets | sed -n 's/^ *"\(dist-[^"]*\)".*/\1/p')
folder() { cmake -DPRESET="$1" -P cmake/preset-folder.cmake; }

rm -rf "$out" "$work"
for preset in $dist_presets; do rm -rf "$(folder "$preset")"; done
mkdir -p "$out" "$work/stage"

# The programs alone, built by the preset dist-NAME.
build() {
    local preset=dist-$1
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build "$(folder "$preset")" >/dev/null
}

# The same bytes for the same files: sorted names, no owners, one time stamp.
tarball() {
    local parent=$1 name=$2
    tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -C "$parent" -cf - "$name" |
        gzip -9n >"$out/$name.tar.gz"
}

source_tarball() {
    local name=towers-$version
    say "$name.tar.gz"
    if from_git; then
        git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name.tar.gz"
    else
        # Made from an unpacked source tarball: the same files again.
        mkdir -p "$work/stage/$name"
        tar --exclude='./build*' --exclude=./dist -cf - . | tar -C "$work/stage/$name" -xf -
        tarball "$work/stage" "$name"
    fi
}

# Both programs, stripped, hardened and statically linked (static-pie where
# the toolchain can), so that they run on any Linux of the CPU: bin/ and
# share/man/man1/, with a README for the tarball's users, LICENSE and
# CHANGELOG.md.
binary_tarball() {
    local arch=$1
    local name=towers-$version-linux-$arch
    local stage=$work/stage/$name
    say "$name.tar.gz"
    build "static-$arch"
    for component in programs manual; do
        cmake --install "$(folder "dist-static-$arch")" --prefix "$stage" --component $component --strip >/dev/null
    done
    sed -e "s/@VERSION@/$version/g" -e "s/@CPU@/$arch/g" packaging/README-linux.txt >"$stage/README"
    cp LICENSE CHANGELOG.md "$stage/"
    tarball "$work/stage" "$name"
}

# Hardened as Debian builds its own packages (the preset dist-hardened).
packages() {
    say "the .deb and .rpm for this system"
    build packages
    (cd "$(folder dist-packages)" && cpack -G DEB >/dev/null && cpack -G RPM >/dev/null)
    mv "$(folder dist-packages)"/towers_"${version}"_*.deb "$(folder dist-packages)"/towers-"$version"-1.*.rpm "$out/"
}

# dpkg-shlibdeps knows only this system's own libraries: the other CPU's
# package takes the same dependencies, from the same compiler and C library.
cross_package() {
    local cpu=$1
    local depends
    depends=$(dpkg-deb -f "$out"/towers_"${version}"_amd64.deb Depends)
    say "the .deb for $cpu"
    build "packages-$cpu" -DTOWERS_DEB_DEPENDS="$depends"
    (cd "$(folder "dist-packages-$cpu")" && cpack -G DEB >/dev/null)
    mv "$(folder "dist-packages-$cpu")"/towers_"${version}"_*.deb "$out/"
}

windows_zip() {
    local name=towers-$version-windows-x86_64.zip
    say "$name"
    build windows
    (cd "$(folder dist-windows)" && cpack >/dev/null)
    mv "$(folder dist-windows)/$name" "$out/"
}

checksums() {
    (cd "$out" && sha256sum -- * >SHA256SUMS)
    if [ -n "${SIGNING_KEY:-}" ]; then
        gpg --batch --yes --local-user "$SIGNING_KEY" --armor --detach-sign --output "$out/SHA256SUMS.asc" \
            "$out/SHA256SUMS"
        say "SHA256SUMS.asc, signed by $SIGNING_KEY"
    else
        say "not signed: SIGNING_KEY (a gpg key id) is not set"
    fi
}

source_tarball
for cpu in $(sed -n 's/^dist-static-//p' <<<"$dist_presets"); do binary_tarball "$cpu"; done
packages
for cpu in $(sed -n 's/^dist-packages-//p' <<<"$dist_presets"); do cross_package "$cpu"; done
windows_zip
checksums
say "done, stamped $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'):"
ls -l "$out"
