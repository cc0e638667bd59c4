# Sourced by the shell tests: each check says what failed and goes on, and
# the test ends by saying how it went.

failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

pass() { echo "ok: $*"; }

# all_checks_passed WHAT: the last line of the test, and its exit status.
all_checks_passed() {
    if ((failures)); then
        echo "$failures failed"
        exit 1
    fi
    echo "$1: all checks passed"
}
