// on_terminal [STEP...] -- PROGRAM [ARGUMENT...]: runs the program on a new
// pseudo-terminal, as a user's terminal would (tests/terminal/harness/terminal.h),
// takes the steps one after another, and writes what the terminal showed
// to standard output. tests/documents/commands.py drives the documents' commands
// so. The steps:
//   --until TEXT N   reads on until TEXT has shown N times in all
//   --raw            waits until the terminal is in raw mode (neither line
//                    input nor signal keys)
//   --type KEYS      types KEYS, byte for byte
//   --end            waits for the program's end
// Last, on standard error: "status: exit N" or "status: signal N" once it
// has ended, and "mode: kept" or "mode: changed", whether the terminal is in
// the mode that it started in. Exit status 0 when every step did what it
// says, 1 when one did not (what went wrong is on standard error before),
// 2 when called wrongly.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/terminal/harness/terminal.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: on_terminal [--until TEXT N | --raw | --type KEYS | --end]... -- PROGRAM [ARGUMENT...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int program_at = 1;
    while (program_at < argc && std::strcmp(argv[program_at], "--") != 0) ++program_at;
    if (program_at + 1 >= argc || argc - program_at - 1 > Command::most_words) return usage();
    const termios mode = default_terminal_mode();
    Terminal terminal = start_on_terminal(Command(argc - program_at - 1, argv + program_at + 1), mode);
    std::string shown;
    bool ended = false;
    int status = 0;
    for (int at = 1; at < program_at && failures_said() == 0;) {
        const std::string step = argv[at++];
        const int left = program_at - at;
        char* end = nullptr;
        if (step == "--until" && left >= 2 && std::strtol(argv[at + 1], &end, 10) > 0 && *end == '\0') {
            shown = read_until(terminal, argv[at], static_cast<int>(std::strtol(argv[at + 1], nullptr, 10)), shown);
            at += 2;
        } else if (step == "--raw") {
            wait_for_raw_mode(terminal);
        } else if (step == "--type" && left >= 1) {
            type(terminal, argv[at++]);
        } else if (step == "--end") {
            status = wait_for_exit(terminal, shown);
            ended = true;
        } else {
            close_terminal(terminal);
            return usage();
        }
    }
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fflush(stdout);
    if (ended && WIFSIGNALED(status))
        std::fprintf(stderr, "status: signal %d\n", WTERMSIG(status));
    else if (ended)
        std::fprintf(stderr, "status: exit %d\n", WEXITSTATUS(status));
    std::fprintf(stderr, "mode: %s\n", terminal_mode_is(terminal, mode) ? "kept" : "changed");
    close_terminal(terminal);
    return failures_said() == 0 ? 0 : 1;
}
