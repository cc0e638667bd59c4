// with_dev_tty_locked PROGRAM [ARGUMENT...]: runs the program while a
// process of a session of its own holds /dev/tty to itself, as anyone may:
// /dev/tty is one file for every terminal of the machine, so no test may
// wait for its lock. Exits as the program exits; 2 when the lock cannot be
// taken within a minute (tests side by side may hold it shared for a
// moment).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/terminal/harness/dev_tty_lock.h"
#include "tests/terminal/harness/failure.h"
#include "tests/terminal/harness/fork.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: with_dev_tty_locked PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    LockHolder holder = hold_lock_of_dev_tty(DevTtyLock::exclusive);
    if (failures_said() != 0) {
        std::fprintf(stderr, "with_dev_tty_locked: no lock of /dev/tty within a minute\n");
        stop_holding(holder);
        return 2;
    }
    const pid_t program = fork_to_exec();
    if (program == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    waitpid(program, &status, 0);
    stop_holding(holder);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
