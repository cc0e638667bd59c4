#!/usr/bin/env bash
# make hands SIGNING_KEY to the release's scripts as a value: a key given as
# shell text or make's (make sign SIGNING_KEY='x`touch FILE`', and make dist) runs
# nothing, and reaches sign.sh as it was given, which refuses it as a key
# that gpg does not have. Run in a copy of the project's Makefile,
# packaging/ and cmake/, whose KEYS holds a throwaway key (with gpg, in a
# keyring of the test's own), so that sign.sh reads the key before it
# refuses. Usage: make_values_test.sh SOURCE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$here/shell_checks.sh"

copy=$scratch/towers
mkdir "$copy"
cp -R "$source_dir/Makefile" "$source_dir/KEYS" "$source_dir/CHANGELOG.md" "$source_dir/packaging" "$source_dir/cmake" "$copy/"
named=no
if command -v gpg >/dev/null 2>&1; then
    export GNUPGHOME=$scratch/gnupg
    mkdir -m 700 "$GNUPGHOME"
    gpg --batch --quiet --passphrase '' --quick-gen-key "towers test <test@towers.invalid>" ed25519 sign never 2>/dev/null
    gpg --batch --armor --export test@towers.invalid >>"$copy/KEYS"
    named=yes
fi

ran=$scratch/ran
key="x\`touch $ran-backquotes\`\$(touch $ran-dollar)\$(shell touch $ran-make)'\"; touch $ran-quotes; echo \""
for target in sign dist; do
    if said=$(make -C "$copy" --no-print-directory "$target" SIGNING_KEY="$key" 2>&1 </dev/null); then
        fail "make $target signed with a key that gpg does not have"
    elif [ $named = yes ]; then
        grep -qF "sign: gpg has no secret key $key to sign with" <<<"$said" &&
            pass "make $target hands sign.sh the key as it was given" || fail "make $target was refused with: $said"
    fi
    ran_any=no
    for what in backquotes dollar make quotes; do
        if [ -e "$ran-$what" ]; then
            fail "make $target ran the key's $what"
            ran_any=yes
            rm -f "$ran-$what"
        fi
    done
    [ $ran_any = yes ] || pass "make $target ran nothing of the key"
done

all_checks_passed "make's values"
