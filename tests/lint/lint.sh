#!/usr/bin/env bash
# `make lint`: clang-tidy (.clang-tidy) and cppcheck (with
# tests/lint/cppcheck-suppressions.txt) over every translation unit of the given
# builds, by their compile_commands.json, each as the system it is configured
# for (Linux, Windows or the browser's WASI), and clang-format over every C++
# file in the tree. Fails on any finding.
# Usage: tests/lint/lint.sh BUILD_DIR...
set -uo pipefail
cd "$(dirname "$0")/../.."
if (($# == 0)); then
    echo "usage: tests/lint/lint.sh BUILD_DIR..." >&2
    exit 2
fi
builds=("$@")
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
failures=0
step() {
    local name=$1
    shift
    if "$@"; then echo "lint: $name: clean"; else echo "lint: $name: FAILED"; failures=$((failures + 1)); fi
}

# Only the project's own files, headers included: not GoogleTest's, built
# from source in some builds, nor the system's. A build names them as the
# project's folder was reached when it was configured (through a symbolic
# link, at another path): a translation unit is the project's when its
# real path is, and clang-tidy's header filter, which sees a header's name
# as the compiler spelled it, takes every name of the folder: its real path,
# the path it is reached by now, and the one each build was configured at.
folders=(console tower towertime towerview tests bench web)
own_folders=$(IFS='|' && echo "${folders[*]}")
root=$(pwd -P)
roots=("$root" "$(pwd -L)")
for each in "${builds[@]}"; do
    roots+=("$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$each/CMakeCache.txt")")
done
quoted() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g'; }
root_names=$(for each in "${roots[@]}"; do [ -n "$each" ] && quoted "$each" && echo; done | sort -u | paste -sd '|')
own_headers="^($root_names)/($own_folders)/"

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

# headers_taken BUILD: whether the header filter takes each header of the
# project that the first unit of BUILD includes, as the compiler names it
# (its dependencies, by -M): a header that it misses is never checked.
headers_taken() {
    own_units_of "header filter" "$1" || return 1
    python3 - "$scratch/compile_commands.json" "$root" "$own_folders" "$own_headers" <<'PYTHON'
import json, os, re, shlex, subprocess, sys
commands, root, folders, taken = sys.argv[1:]
entry = json.load(open(commands))[0]
words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
kept = []
for word in words:
    if kept and kept[-1] == "-o":
        kept.pop()
    elif word not in ("-c", "-MD", "-MMD") and not word.startswith(("-MF", "-MT", "-MQ")):
        kept.append(word)
listed = subprocess.run(kept + ["-M", "-MF", "/dev/stdout"], cwd=entry["directory"], capture_output=True, text=True)
if listed.returncode != 0:
    sys.exit("lint: the dependencies of %s: %s" % (entry["file"], listed.stderr.strip()))
names = listed.stdout.replace("\\\n", " ").split(":", 1)[1].split()
own = re.compile(re.escape(root) + "/(" + folders + ")/")
headers = [name for name in names if name.endswith(".h") and own.match(os.path.realpath(os.path.join(entry["directory"], name)))]
missed = [name for name in headers if not re.match(taken, name)]
if not headers:
    sys.exit("lint: %s includes no header of the project: the filter is not tried" % entry["file"])
if missed:
    sys.exit("lint: the header filter %s misses %s" % (taken, ", ".join(missed)))
print("lint: the header filter takes the %d headers of the project that %s includes" % (len(headers), entry["file"]))
PYTHON
}

# cppcheck BUILD [ARGUMENT...]: the project's units of BUILD.
cppcheck_units() {
    local build=$1 units
    shift
    own_units_of cppcheck "$build" || return 1
    cppcheck --project="$scratch/compile_commands.json" --enable=warning,style,performance,portability \
        --suppressions-list=tests/lint/cppcheck-suppressions.txt --inline-suppr --error-exitcode=1 -q -j "$jobs" \
        --template='{file}:{line}: {severity}: {message} [{id}]' "$@"
}

# The system that CMake configured BUILD for: Linux, Windows, WASI...
system_of() { sed -n 's/^set(CMAKE_SYSTEM_NAME "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeSystem.cmake | head -n 1; }

for build in "${builds[@]}"; do
    case $(system_of "$build") in
        Windows)
            # The MinGW-w64 compiler's own C++ headers, which clang does not find by itself.
            headers=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")/include/c++
            step "clang-tidy ($build)" clang_tidy "$build" -extra-arg=--target=x86_64-w64-mingw32 \
                -extra-arg=-isystem"$headers" -extra-arg=-isystem"$headers/x86_64-w64-mingw32"
            step "cppcheck ($build)" cppcheck_units "$build" --library=googletest --library=windows -D_WIN32 -DWIN32
            ;;
        WASI)
            step "clang-tidy ($build)" clang_tidy "$build"
            step "cppcheck ($build)" cppcheck_units "$build" -D__wasi__
            ;;
        *)
            step "header filter ($build)" headers_taken "$build"
            step "clang-tidy ($build)" clang_tidy "$build"
            step "cppcheck ($build)" cppcheck_units "$build" --library=googletest --library=posix
            ;;
    esac
done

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
