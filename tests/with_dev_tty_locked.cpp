// with_dev_tty_locked PROGRAM [ARGUMENT...]: runs the program while a
// process of a session of its own holds /dev/tty to itself, as anyone may:
// /dev/tty is one file for every terminal of the machine, so no test may
// wait for its lock. Exits as the program exits; 2 when the lock cannot be
// taken within a minute (tests side by side may hold it shared for a
// moment).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

// openpty: glibc and musl, then macOS, OpenBSD and NetBSD, then FreeBSD.
#if __has_include(<pty.h>)
#include <pty.h>
#elif __has_include(<util.h>)
#include <util.h>
#else
#include <libutil.h>
#endif

#include <csignal>
#include <cstdint>
#include <cstdio>

#include "console/posix_terminal.h"
#include "tests/fork.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: with_dev_tty_locked PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    int master = -1;
    int slave = -1;
    int locked[2] = {-1, -1};
    int alive[2] = {-1, -1};  // the holder ends when this one's write end closes: when we end
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(locked) != 0 || pipe(alive) != 0 ||
        fcntl(alive[1], F_SETFD, FD_CLOEXEC) != 0) {
        std::perror("openpty or pipe");
        return 2;
    }
    // The holder: a session on the terminal of its own, which holds the lock
    // until we end, however we end.
    const pid_t holder = fork_to_exec();
    if (holder == 0) {
        close(alive[1]);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
        const std::int64_t give_up_at = monotonic_ms() + 60'000;
        while (tty < 0 || flock(tty, LOCK_EX | LOCK_NB) != 0) {
            if (tty < 0 || monotonic_ms() > give_up_at) _exit(1);
            sleep_ms(10);
        }
        if (write(locked[1], "l", 1) != 1) _exit(1);
        char byte = 0;
        while (read(alive[0], &byte, 1) != 0) {
        }
        _exit(0);
    }
    close(locked[1]);
    close(alive[0]);
    char byte = 0;
    if (read(locked[0], &byte, 1) != 1) {
        std::fprintf(stderr, "with_dev_tty_locked: no lock of /dev/tty within a minute\n");
        waitpid(holder, nullptr, 0);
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
    close(alive[1]);
    waitpid(holder, nullptr, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
