#!/bin/sh
# package-for.sh NAME: the Debian packages that bring the program or
# library NAME, as cmake/debian-packages.txt says; exit status 1, and
# nothing printed, when it does not say.
# package-for.sh --missing NAME [SHOWN [CONSEQUENCE]]: the one sentence that
# says NAME (named SHOWN, when given) is missing, what follows from it, and
# how to install it, wherever a tool finds it missing; exit status 1, saying
# so, when the table has no package for NAME.
# package-for.sh --all: every package of the table, with the cross compiler
# of each CPU: the CPUs are those of the presets (CMakePresets.json), each
# named by a toolchain file here that a preset uses (TOWERS_TRIPLE).
table=$(dirname "$0")/debian-packages.txt
if [ "$1" = --missing ]; then
    if ! packages=$("$0" "$2"); then
        echo "package-for.sh: $table names no package for $2" >&2
        exit 1
    fi
    echo "${3:-$2} is not installed${4:+, $4}. Install it with: $packages (Debian, Ubuntu)."
    exit 0
fi
if [ "$1" = --all ]; then
    here=$(dirname "$0")
    for file in $(sed -n 's|.*"toolchainFile": *"${sourceDir}/cmake/\([^"/]*\)".*|\1|p' "$here/../CMakePresets.json" | sort -u); do
        for triple in $(sed -n 's/^set(TOWERS_TRIPLE \(.*\))$/\1/p' "$here/$file"); do "$0" "$triple-g++"; done
    done
    awk '!/^#/ && NF > 1 && $1 !~ /%/ { for (i = 2; i <= NF; i++) print $i }' "$table"
    awk '!/^#/ && NF > 1 && $1 ~ /%/ && $0 !~ /%.*%/ { for (i = 2; i <= NF; i++) print $i }' "$table"
    exit 0
fi
awk -v name="$1" '
    /^#/ || NF < 2 { next }
    {
        stem = ""
        if ($1 == name) found = 1
        else if (index($1, "%")) {
            at = index($1, "%")
            before = substr($1, 1, at - 1)
            after = substr($1, at + 1)
            if (length(name) > length(before) + length(after) && substr(name, 1, length(before)) == before &&
                substr(name, length(name) - length(after) + 1) == after) {
                found = 1
                stem = substr(name, length(before) + 1, length(name) - length(before) - length(after))
            }
        }
        if (found) {
            packages = ""
            for (i = 2; i <= NF; i++) {
                package = $i
                sub(/%/, stem, package)
                packages = packages (i > 2 ? " " : "") package
            }
            print packages
            exit
        }
    }
    END { if (!found) exit 1 }' "$table"
