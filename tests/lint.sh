#!/usr/bin/env bash
# `make lint`: clang-tidy (.clang-tidy) and cppcheck (with
# tests/cppcheck-suppressions.txt) over every translation unit of the given
# builds, by their compile_commands.json, and clang-format over every C++
# file in the tree. Fails on any finding.
# Usage: tests/lint.sh BUILD_DIR [WINDOWS_BUILD_DIR [WEB_BUILD_DIR]]
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
windows=${2:-}
web=${3:-}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
failures=0
step() {
    local name=$1
    shift
    if "$@"; then echo "lint: $name: clean"; else echo "lint: $name: FAILED"; failures=$((failures + 1)); fi
}

# Only the project's own files, headers included: not GoogleTest's, built
# from source in some builds, nor the system's. The build names them as the
# project's folder was reached (perhaps through a symbolic link): both the
# folder and each file are compared as their real paths.
folders=(console tower towertime towerview tests bench web)
own_folders=$(IFS='|' && echo "${folders[*]}")
root=$(pwd -P)
root_pattern=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
own_headers="^$root_pattern/($own_folders)/"

# own_commands BUILD: BUILD's compile commands of the project's translation
# units alone (found by their real paths), as a compilation database.
own_commands() {
    python3 - "$1/compile_commands.json" "$root" "$own_folders" <<'PYTHON'
import json, os, re, sys
commands, root, folders = sys.argv[1:]
own = re.compile(re.escape(root) + "/(" + folders + ")/")
json.dump([entry for entry in json.load(open(commands))
           if own.match(os.path.realpath(os.path.join(entry["directory"], entry["file"])))], sys.stdout, indent=1)
PYTHON
}

# own_units COMMANDS: the files of a compilation database, one a line.
own_units() { python3 -c 'import json, sys; [print(e["file"]) for e in json.load(open(sys.argv[1]))]' "$1"; }

# A check that looks at no file of the project says nothing: it fails.
some() {
    local what=$1
    shift
    if (($# == 0)); then
        echo "lint: $what: no file of the project to check"
        return 1
    fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# own_units_of TOOL BUILD: writes BUILD's compile commands of the
# project's own units to $scratch/compile_commands.json and lists them in
# `units`; fails, saying so, when there are none.
own_units_of() {
    local tool=$1 build=$2
    own_commands "$build" >"$scratch/compile_commands.json"
    mapfile -t units < <(own_units "$scratch/compile_commands.json")
    some "$tool ($build)" "${units[@]}" || return 1
    echo "lint: $tool ($build): ${#units[@]} files"
}

# clang-tidy BUILD [ARGUMENT...]: the project's units of BUILD.
clang_tidy() {
    local build=$1 units
    shift
    own_units_of clang-tidy "$build" || return 1
    printf '%s\0' "${units[@]}" |
        xargs -0 -n 1 -P "$jobs" clang-tidy -quiet -p "$build" -header-filter="$own_headers" "$@"
}

# cppcheck BUILD [ARGUMENT...]: the project's units of BUILD.
cppcheck_units() {
    local build=$1 units
    shift
    own_units_of cppcheck "$build" || return 1
    cppcheck --project="$scratch/compile_commands.json" --enable=warning,style,performance,portability \
        --suppressions-list=tests/cppcheck-suppressions.txt --inline-suppr --error-exitcode=1 -q -j "$jobs" \
        --template='{file}:{line}: {severity}: {message} [{id}]' "$@"
}

step "clang-tidy ($build)" clang_tidy "$build"
step "cppcheck ($build)" cppcheck_units "$build" --library=googletest --library=posix

if [ -n "$windows" ]; then
    # The MinGW-w64 compiler's own C++ headers, which clang does not find by itself.
    headers=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")/include/c++
    step "clang-tidy ($windows)" clang_tidy "$windows" -extra-arg=--target=x86_64-w64-mingw32 \
        -extra-arg=-isystem"$headers" -extra-arg=-isystem"$headers/x86_64-w64-mingw32"
    step "cppcheck ($windows)" cppcheck_units "$windows" --library=googletest --library=windows -D_WIN32 -DWIN32
fi

if [ -n "$web" ]; then
    step "clang-tidy ($web)" clang_tidy "$web"
    step "cppcheck ($web)" cppcheck_units "$web" -D__wasi__
fi

mapfile -t sources < <(find "${folders[@]}" -path web/node_modules -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print | sort)
format() {
    some clang-format "${sources[@]}" || return 1
    clang-format --dry-run -Werror "${sources[@]}"
}
step "clang-format (${#sources[@]} files)" format

if ((failures)); then
    echo "lint: $failures failed"
    exit 1
fi
echo "lint: all clean"
