#!/usr/bin/env bash
# `make dist`: the release files, in dist/:
#   towers-VERSION.tar.gz                  the source
#   towers-VERSION-linux-x86_64.tar.gz     both programs, statically linked, and their manual pages
#   towers-VERSION-linux-aarch64.tar.gz    the same for 64-bit ARM
#   towers_VERSION_amd64.deb, towers_VERSION_arm64.deb
#   towers-VERSION-1.x86_64.rpm
#   towers-VERSION-windows-x86_64.zip
#   SHA256SUMS                             over all of them
# Each is built by a preset dist-* of CMakePresets.json, in build-dist/.
# Needs what `make test-cross ARCH=aarch64` and `make windows` need, and
# dpkg-dev (dpkg-shlibdeps) and rpm (rpmbuild).
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(packaging/version.sh)
out=dist
work=build-dist
rm -rf "$out" "$work"
mkdir -p "$out" "$work/stage"

# What is missing is said with the Debian package that brings it.
for tool in dpkg-shlibdeps:dpkg-dev rpmbuild:rpm gzip:gzip; do
    if ! command -v "${tool%%:*}" >/dev/null; then
        echo "dist: ${tool%%:*} is not installed. Install it with: ${tool#*:} (Debian, Ubuntu)" >&2
        exit 1
    fi
done
if command -v ninja >/dev/null; then export CMAKE_GENERATOR=Ninja; fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    stamp=$(git log -1 --format=%ct)
else
    stamp=$(date +%s)
fi

say() { echo "dist: $*"; }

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
    tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" -C "$parent" -cf - "$name" |
        gzip -9n >"$out/$name.tar.gz"
}

source_tarball() {
    local name=towers-$version
    say "$name.tar.gz"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
            echo "dist: uncommitted changes are not in the source tarball (it is made from HEAD)" >&2
        fi
        git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name.tar.gz"
    else
        # Made from an unpacked source tarball: the same files again.
        mkdir -p "$work/stage/$name"
        tar --exclude='./build*' --exclude=./dist -cf - . | tar -C "$work/stage/$name" -xf -
        tarball "$work/stage" "$name"
    fi
}

# Both programs, stripped and statically linked, so that they run on any
# Linux of the CPU, and both manual pages: bin/ and share/man/man1/.
binary_tarball() {
    local arch=$1
    local name=towers-$version-linux-$arch
    say "$name.tar.gz"
    build "static-$arch"
    for component in programs manual; do
        cmake --install "$work/dist-static-$arch" --prefix "$work/stage/$name" --component $component --strip >/dev/null
    done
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
    local arch=$1 debian_arch=$2
    local depends
    depends=$(dpkg-deb -f "$out/towers_${version}_amd64.deb" Depends)
    say "towers_${version}_$debian_arch.deb"
    build "packages-$arch" -DTOWERS_DEB_DEPENDS="$depends"
    (cd "$work/dist-packages-$arch" && cpack -G DEB >/dev/null)
    mv "$work/dist-packages-$arch/towers_${version}_$debian_arch.deb" "$out/"
}

windows_zip() {
    local name=towers-$version-windows-x86_64.zip
    say "$name"
    build windows
    (cd "$work/dist-windows" && cpack >/dev/null)
    mv "$work/dist-windows/$name" "$out/"
}

source_tarball
binary_tarball x86_64
binary_tarball aarch64
packages
cross_package aarch64 arm64
windows_zip
(cd "$out" && sha256sum -- * >SHA256SUMS)
say "done:"
ls -l "$out"
