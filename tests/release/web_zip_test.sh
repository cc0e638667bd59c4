#!/usr/bin/env bash
# Checks the site for browsers as a user takes it: a folder of the site's
# files, as the build that made it lists them (site-files.txt beside its
# site/), the licence among them; each page one file that holds all it
# uses, its policy allowing just that (site_pages.py); and, with the
# release's SHA256SUMS, each page listed there as it is in the zip, so
# that a page passed on alone can be checked.
# Usage: web_zip_test.sh ZIP SITE_FILES [SHA256SUMS]
set -euo pipefail
zip=$1
listed=$2
name=$(basename "$zip" .zip)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch"

. "$(dirname "$0")/shell_checks.sh"

site=$scratch/$name
files=$(cd "$site" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ -s "$listed" ] || fail "no list of the site's files: $listed"
[ "$files" = "$(LC_ALL=C sort "$listed")" ] || fail "the zip holds: $(echo $files), the site: $(echo $(cat "$listed"))"
grep -q "MIT License" "$site/LICENSE" || fail "LICENSE is not the MIT licence"

pages=("$site"/*.html)
if report=$("$(dirname "$0")/site_pages.py" "${pages[@]}"); then pass "each page holds all it uses"; else fail "$report"; fi
if [ -n "${3:-}" ]; then
    for page in "${pages[@]}"; do
        grep -qxF "$(cd "$site" && sha256sum "${page##*/}")" "$3" || fail "SHA256SUMS does not list ${page##*/} as the zip holds it"
    done
fi

all_checks_passed "the site's zip"
