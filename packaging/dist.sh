#!/usr/bin/env bash
# `make dist`: the release files, in dist/:
#   towers-VERSION.tar.gz                  the source
#   towers-VERSION-linux-CPU.tar.gz        both programs, statically linked, their manual pages, a README,
#                                          LICENSE and CHANGELOG.md; CPU: x86_64, aarch64, armhf, i686, riscv64
#   towers_VERSION_ARCH.deb                ARCH: amd64, arm64, armhf, i386, riscv64
#   towers-VERSION-1.x86_64.rpm
#   towers-VERSION-windows-x86_64.zip
#   SHA256SUMS                             over all of them
#   SHA256SUMS.asc                         its signature, with SIGNING_KEY (a gpg key id) set
# Each is built by a preset dist-* of CMakePresets.json, in build-dist/.
# Needs what `make test-cross` and `make windows` need, and dpkg-dev
# (dpkg-shlibdeps), rpm (rpmbuild) and, to sign, gpg.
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

# What is missing is said with the Debian package that brings it.
for tool in dpkg-shlibdeps:dpkg-dev rpmbuild:rpm gzip:gzip; do
    command -v "${tool%%:*}" >/dev/null || refuse "${tool%%:*} is not installed. Install it with: ${tool#*:} (Debian, Ubuntu)"
done
if [ -n "${SIGNING_KEY:-}" ]; then
    command -v gpg >/dev/null || refuse "gpg is not installed. Install it with: gnupg (Debian, Ubuntu)"
fi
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
work=build-dist
rm -rf "$out" "$work"
mkdir -p "$out" "$work/stage"

# The programs alone, built by the preset dist-NAME in build-dist/dist-NAME.
build() {
    local preset=dist-$1
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset" >/dev/null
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
        cmake --install "$work/dist-static-$arch" --prefix "$stage" --component $component --strip >/dev/null
    done
    sed -e "s/@VERSION@/$version/g" -e "s/@CPU@/$arch/g" packaging/README-linux.txt >"$stage/README"
    cp LICENSE CHANGELOG.md "$stage/"
    tarball "$work/stage" "$name"
}

# Hardened as Debian builds its own packages (the preset dist-hardened).
packages() {
    say "towers_${version}_amd64.deb, towers-$version-1.x86_64.rpm"
    build packages
    (cd "$work/dist-packages" && cpack -G DEB >/dev/null && cpack -G RPM >/dev/null)
    mv "$work/dist-packages/towers_${version}_amd64.deb" "$work/dist-packages/towers-$version-1.x86_64.rpm" "$out/"
}

# dpkg-shlibdeps knows only this system's own libraries: the other CPU's
# package takes the same dependencies, from the same compiler and C library.
cross_package() {
    local debian_arch=$1
    local depends
    depends=$(dpkg-deb -f "$out/towers_${version}_amd64.deb" Depends)
    say "towers_${version}_$debian_arch.deb"
    build "packages-$debian_arch" -DTOWERS_DEB_DEPENDS="$depends"
    (cd "$work/dist-packages-$debian_arch" && cpack -G DEB >/dev/null)
    mv "$work/dist-packages-$debian_arch/towers_${version}_$debian_arch.deb" "$out/"
}

windows_zip() {
    local name=towers-$version-windows-x86_64.zip
    say "$name"
    build windows
    (cd "$work/dist-windows" && cpack >/dev/null)
    mv "$work/dist-windows/$name" "$out/"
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
for arch in x86_64 aarch64 armhf i686 riscv64; do binary_tarball "$arch"; done
packages
for arch in arm64 armhf i386 riscv64; do cross_package "$arch"; done
windows_zip
checksums
say "done, stamped $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'):"
ls -l "$out"
