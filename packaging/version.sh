#!/bin/sh
# Prints the project's version, as project() in CMakeLists.txt sets it.
sed -n 's/^project(towers VERSION \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../CMakeLists.txt"
