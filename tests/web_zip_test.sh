#!/usr/bin/env bash
# Checks the site for browsers as a user takes it: a folder of the site's
# files, as the build that made it lists them (site-files.txt beside its
# site/), the licence among them; pages and scripts that load nothing from elsewhere
# (no address with a scheme or a host); the programs real WebAssembly, as
# Node.js compiles it.
# Usage: web_zip_test.sh ZIP SITE_FILES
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

for page in "$site"/*.html; do
    # Every src and href: a path within the site.
    outside=$(grep -Eo '(src|href)="[^"]*"' "$page" | grep -E '="([a-z]+:|//)' || true)
    [ -z "$outside" ] || fail "${page##*/} loads from elsewhere: $outside"
done
for script in "$site"/*.js; do
    outside=$(grep -Eo "(fetch|import|importScripts|new Worker|new URL)\(['\"\`][a-z]+://[^'\"\`]*" "$script" || true)
    [ -z "$outside" ] || fail "${script##*/} loads from elsewhere: $outside"
done
for wasm in "$site"/*.wasm; do
    node -e 'WebAssembly.compile(require("fs").readFileSync(process.argv[1])).catch((e) => { console.error(e.message); process.exit(1); })' \
        "$wasm" || fail "${wasm##*/} is no WebAssembly module"
done

all_checks_passed "the site's zip"
