#!/usr/bin/env bash
# `make sign SIGNING_KEY=KEY` (and `make dist SIGNING_KEY=KEY`): signs
# dist/SHA256SUMS with the gpg key KEY, into dist/SHA256SUMS.asc.
#
# Only a key that KEYS holds may sign: KEYS is the list of the public keys
# that may sign a release, which users import to check one. The checksums
# are checked against the files first, and the signature, once made, with
# a keyring that holds nothing but KEYS.
#
# sign.sh --check-key: only says whether SIGNING_KEY may sign (make dist asks
# before it writes anything).
set -euo pipefail
cd "$(dirname "$0")/.."

refuse() {
    echo "sign: $*" >&2
    exit 1
}

command -v gpg >/dev/null || refuse "$(cmake/package-for.sh --missing gpg)"
[ -n "${SIGNING_KEY:-}" ] || refuse "SIGNING_KEY (a gpg key of KEYS) is not set"

# The primary keys' fingerprints, as gpg lists them with --with-colons.
fingerprints() { awk -F: '$1 == "pub" || $1 == "sec" { primary = 1; next } $1 == "fpr" && primary { print $10; primary = 0 }'; }

allowed=$(gpg --batch --show-keys --with-colons KEYS 2>/dev/null | fingerprints || true)
[ -n "$allowed" ] || refuse "KEYS holds no public key: add the key that is to sign (gpg --armor --export KEY >>KEYS) and commit it first"
key=$(gpg --batch --with-colons --list-secret-keys -- "$SIGNING_KEY" 2>/dev/null | fingerprints | head -n 1 || true)
[ -n "$key" ] || refuse "gpg has no secret key $SIGNING_KEY to sign with"
grep -qx "$key" <<<"$allowed" || refuse "the key $key is not in KEYS: only the keys there may sign a release"
if [ "${1:-}" = --check-key ]; then exit 0; fi

[ -f dist/SHA256SUMS ] || refuse "there is no dist/SHA256SUMS to sign: make dist first"
listed=$(sed 's/^[0-9a-f]*  //' dist/SHA256SUMS | sort)
present=$(cd dist && ls | grep -vx 'SHA256SUMS\|SHA256SUMS.asc' | sort)
[ "$listed" = "$present" ] || refuse "dist/SHA256SUMS does not list the files of dist/ (make dist again)"
(cd dist && sha256sum --quiet -c SHA256SUMS) || refuse "dist/SHA256SUMS does not match the files (make dist again)"

# Signed aside, and put into dist/ only once it is checked as a user checks
# it: with KEYS alone. A signature no one can check is never released.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
gpg --batch --yes --local-user "$key" --armor --detach-sign --output "$scratch/SHA256SUMS.asc" dist/SHA256SUMS
mkdir -m 700 "$scratch/keyring"
GNUPGHOME=$scratch/keyring gpg --batch --quiet --import KEYS 2>/dev/null
GNUPGHOME=$scratch/keyring gpg --batch --quiet --verify "$scratch/SHA256SUMS.asc" dist/SHA256SUMS 2>/dev/null ||
    refuse "the signature does not verify with the keys of KEYS"
mv "$scratch/SHA256SUMS.asc" dist/SHA256SUMS.asc
echo "sign: dist/SHA256SUMS.asc, signed by $key"
