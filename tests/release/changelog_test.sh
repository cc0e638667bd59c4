#!/usr/bin/env bash
# The packages' changelogs keep CHANGELOG.md's prose as text: in a copy of
# the project whose newest section has an item of what the changelogs
# might read as something else (rpm's macros and shell, CMake's variables,
# lines that begin as items and headings do), the RPM's build recipe as
# rpmspec parses it and the Debian changelog as dpkg-parsechangelog reads
# it show the item as it is written, and nothing runs meanwhile.
# Usage: changelog_test.sh SOURCE_DIR
# Exit status 77 when rpmspec or dpkg-parsechangelog is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$1
for tool in rpmspec dpkg-parsechangelog; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        "$here/../../cmake/package-for.sh" --missing "${tool/rpmspec/rpmbuild}"
        exit 77
    fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$here/shell_checks.sh"

copy=$scratch/towers
mkdir "$copy"
tar -C "$source_dir" --exclude='./build*' --exclude=./dist --exclude=./web/node_modules --exclude=./.git -cf - . |
    tar -C "$copy" -xf -

# The item, after the newest section's heading: each line as CHANGELOG.md
# holds it, then as it must read in the changelogs.
ran=$scratch/ran
item=(
    "- A probe of 100%(touch $ran-rpm) and %{name}, %% and %{?nothing}, \${PROJECT_VERSION} and"
    "  @TOWERS_CONTACT@; \$(touch $ran-shell) and \`touch $ran-backquotes\`"
    "  * a line of it that begins as a Debian item"
    "  - and one that begins as an RPM item"
    "  -- towers <x@towers.invalid>  Thu, 01 Jan 1970 00:00:00 +0000"
)
awk -v item="$(printf '%s\n' "${item[@]}")" '
    !done && /^## [0-9]/ { print; print ""; print item; done = 1; next }
    { print }' "$source_dir/CHANGELOG.md" >"$copy/CHANGELOG.md"
grep -qF -- "${item[0]}" "$copy/CHANGELOG.md" || fail "the probe is not in the copy's CHANGELOG.md"

if ! cmake -S "$copy" -B "$copy/build" -DTOWERS_TESTS=OFF >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log"
    fail "the copy does not configure"
fi
spec=$(rpmspec -P "$copy/build/packaging/towers.spec" 2>"$scratch/rpmspec.log") || fail "rpmspec: $(cat "$scratch/rpmspec.log")"
changes=$(dpkg-parsechangelog -l "$copy/build/packaging/changelog" --show-field Changes 2>"$scratch/dpkg.log") ||
    fail "dpkg-parsechangelog: $(cat "$scratch/dpkg.log")"

# The RPM's: "- " and its lines indented by two; the Debian changelog's:
# "* " and its lines indented by four, below the entry's heading.
rpm_wanted=$(printf '%s\n' "${item[@]}")
debian_wanted=$(printf '%s\n' "${item[@]}" | sed -e '1s/^- /  * /' -e '2,$s/^  /    /')
grep -qxF -- "${item[0]}" <<<"$spec" && [ "$(grep -A4 -xF -- "${item[0]}" <<<"$spec")" = "$rpm_wanted" ] &&
    pass "the RPM's changelog, as rpmspec parses it, shows the item as it is written" ||
    fail "the RPM's changelog shows: $(sed -n '/^%changelog/,$p' <<<"$spec")"
[ "$(grep -A4 -xF -- "$(head -n 1 <<<"$debian_wanted")" <<<"$changes")" = "$debian_wanted" ] &&
    pass "the Debian changelog, as dpkg-parsechangelog reads it, shows the item as it is written" ||
    fail "the Debian changelog's changes: $changes"
# One entry in each for each release: no line of the item began another.
releases=$(grep -c '^## [0-9]' "$copy/CHANGELOG.md")
[ "$(grep -c '^\* ' <<<"$(sed -n '/^%changelog/,$p' <<<"$spec")")" = "$releases" ] ||
    fail "the RPM's changelog has another number of entries than the $releases releases"
[ "$(dpkg-parsechangelog -l "$copy/build/packaging/changelog" --all --show-field Version | wc -l)" = "$releases" ] ||
    fail "the Debian changelog has another number of entries than the $releases releases"
for what in rpm shell backquotes; do
    [ ! -e "$ran-$what" ] || fail "the item's $what command ran"
done

all_checks_passed "changelog"
