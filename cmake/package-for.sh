#!/bin/sh
# package-for.sh NAME: the Debian packages that bring the program or
# library NAME, as cmake/debian-packages.txt says; exit status 1, and
# nothing printed, when it does not say.
# package-for.sh --all: every package of the table, with the cross compiler
# of each CPU that a toolchain file here names (TOWERS_TRIPLE).
table=$(dirname "$0")/debian-packages.txt
if [ "$1" = --all ]; then
    for triple in $(sed -n 's/^set(TOWERS_TRIPLE \(.*\))$/\1/p' "$(dirname "$0")"/*.cmake); do "$0" "$triple-g++"; done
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
