#!/usr/bin/env bash
# `make lint`: clang-tidy (.clang-tidy) and cppcheck (with
# tests/cppcheck-suppressions.txt) over every translation unit of the given
# builds, by their compile_commands.json, and clang-format over every C++
# file in the tree. Fails on any finding.
# Usage: tests/lint.sh BUILD_DIR [WINDOWS_BUILD_DIR]
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
windows=${2:-}
jobs=$(nproc 2>/dev/null || echo 2)
failures=0
step() {
    local name=$1
    shift
    if "$@"; then echo "lint: $name: clean"; else echo "lint: $name: FAILED"; failures=$((failures + 1)); fi
}

# Only the project's own files, headers included: not GoogleTest's, built
# from source in some builds, nor the system's.
root=$(printf '%s' "$PWD" | sed 's/[][\.*^$+?(){}|]/\\&/g')
own_files="^$root/(console|tower|towertime|towerview|tests|bench)/"

step "clang-tidy ($build)" run-clang-tidy -quiet -j "$jobs" -p "$build" -header-filter="$own_files" "$own_files"
step "cppcheck ($build)" cppcheck --project="$build/compile_commands.json" --library=googletest --library=posix \
    --enable=warning,style,performance,portability --suppressions-list=tests/cppcheck-suppressions.txt --inline-suppr \
    --error-exitcode=1 -q -j "$jobs" --template='{file}:{line}: {severity}: {message} [{id}]' \
    -i "$build/googletest" -i /usr/src/googletest

if [ -n "$windows" ]; then
    # The MinGW-w64 compiler's own C++ headers, which clang does not find by itself.
    headers=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")/include/c++
    step "clang-tidy ($windows)" run-clang-tidy -quiet -j "$jobs" -p "$windows" -header-filter="$own_files" \
        -extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-isystem"$headers" \
        -extra-arg=-isystem"$headers/x86_64-w64-mingw32" "$own_files"
    step "cppcheck ($windows)" cppcheck --project="$windows/compile_commands.json" --library=googletest \
        --library=windows --enable=warning,style,performance,portability -D_WIN32 -DWIN32 \
        --suppressions-list=tests/cppcheck-suppressions.txt --inline-suppr --error-exitcode=1 -q -j "$jobs" \
        --template='{file}:{line}: {severity}: {message} [{id}]' -i "$windows/googletest" -i /usr/src/googletest
fi

mapfile -t sources < <(find console tower towertime towerview tests bench -name '*.cpp' -o -name '*.h' | sort)
step "clang-format (${#sources[@]} files)" clang-format --dry-run -Werror "${sources[@]}"

if ((failures)); then
    echo "lint: $failures failed"
    exit 1
fi
echo "lint: all clean"
