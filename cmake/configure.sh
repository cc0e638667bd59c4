#!/bin/sh
# configure.sh BUILD_DIR CMAKE_ARGUMENT...: configures a build, with CMake's
# report on standard error, so that what `make run` prints on standard
# output is the program's own. When the build lacks a tool, the one line
# that names the package to install is all it says (CMake's own error
# would bury it under a call stack).
build=$1
shift
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
rm -f "$build/missing-tool.txt"
if cmake "$@" >"$log" 2>&1; then
    cat "$log" >&2
    exit 0
fi
if [ -f "$build/missing-tool.txt" ]; then
    cat "$build/missing-tool.txt" >&2
else
    cat "$log" >&2
fi
exit 1
