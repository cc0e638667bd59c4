#!/bin/sh
# Prints the project's version: its newest release's in CHANGELOG.md, as
# CMakeLists.txt reads it; nothing when the first section is not
# "## X.Y.Z (YYYY-MM-DD)".
sed -n '/^## /{s/^## \([0-9]*\.[0-9]*\.[0-9]*\) ([0-9]*-[0-9]*-[0-9]*)$/\1/p;q;}' "$(dirname "$0")/../CHANGELOG.md"
