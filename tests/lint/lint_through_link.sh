#!/usr/bin/env bash
# make lint finds the same faults however its checkout is reached: in a new
# clone, reached through a symbolic link, an else after a return committed
# in tower/tower.h fails make lint, which names it there. (The header
# filter once matched the real path alone, and so let every header's
# findings through a link pass unseen.) The Linux build's lint alone: its
# header filter is the one every build's lint takes, and the whole lint of
# the same tree is make lint's own stage in CI.
set -euo pipefail
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone -q --shared . "$scratch/towers"
cat >>"$scratch/towers/tower/tower.h" <<'CPP'

inline int planted_fault(int value) {
    if (value > 0) {
        return 1;
    } else {
        return 2;
    }
}
CPP
git -C "$scratch/towers" -c user.name=lint -c user.email=lint@localhost commit -q -am "An else after a return"
ln -s towers "$scratch/link"
cd "$scratch/link"
if make lint LINT_PRESETS=lint >"$scratch/lint.log" 2>&1; then
    echo "FAIL: make lint through a symbolic link passed an else after a return in tower/tower.h"
    exit 1
fi
if ! grep -q "/link/tower/tower.h:.*readability-else-after-return" "$scratch/lint.log"; then
    echo "FAIL: make lint through a symbolic link failed, but not on the else planted in tower/tower.h:"
    tail -n 40 "$scratch/lint.log"
    exit 1
fi
echo "ok: make lint through a symbolic link finds the else planted in tower/tower.h"
