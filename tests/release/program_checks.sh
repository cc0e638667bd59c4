# Sourced by the shell tests: what an installed or packaged build's programs
# must do. Each check prints the lines it looked at and succeeds when they
# are as they must be.

# towertime_prints_its_output COMMAND...: COMMAND runs towertime with no
# terminal to wait on (through detached or setsid -w, and an emulator where
# one is needed), standard input from /dev/null: it prints exactly what
# towertime must (tests/towertime_output.py, the one checker of it), and
# ends with status 0. What is wrong, if anything, is printed.
towertime_prints_its_output() {
    local output status=0
    output=$("$@" </dev/null && echo "(ended)") || status=$?
    if ((status != 0)); then
        echo "status $status"
        return 1
    fi
    printf '%s' "${output%(ended)}" | python3 "$(dirname "${BASH_SOURCE[0]}")/../towertime_output.py"
}

# towerview_begins_with_first_frame COMMAND...: COMMAND runs towerview, which
# draws its first frame at once; once head has its lines, the next print
# ends the program by SIGPIPE.
towerview_begins_with_first_frame() {
    local first
    first=$("$@" | head -n 10 | tail -n 2 || true)
    echo "$first"
    [[ $first == *"tops         7             -1             -1"*"steps: 0      start: 0" ]]
}
