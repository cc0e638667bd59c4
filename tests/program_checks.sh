# Sourced by the shell tests: what an installed or packaged build's programs
# must do. Each check prints the lines it looked at and succeeds when they
# are as they must be.

# towertime_ends_with_report COMMAND...: COMMAND runs towertime with no
# terminal to wait on (through detached or setsid -w, and an emulator where
# one is needed), standard input from /dev/null: it runs to the report's
# last line.
towertime_ends_with_report() {
    local last
    last=$("$@" </dev/null | tail -n 1)
    echo "$last"
    [[ $last == "Dauer 64 Sch.:"*yk ]]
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
