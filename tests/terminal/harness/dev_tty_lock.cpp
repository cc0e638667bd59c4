#include "tests/terminal/harness/dev_tty_lock.h"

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

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/terminal/harness/failure.h"
#include "tests/terminal/harness/fork.h"

namespace {

// In the holder: the lock that `kind` asks for.
bool take_lock(int tty, DevTtyLock kind) {
    // Shared, no test waits: where another process holds the file to itself,
    // the holder takes none, as /dev/tty is locked by another all the same.
    if (kind == DevTtyLock::shared) return flock(tty, LOCK_SH | LOCK_NB) == 0 || errno == EWOULDBLOCK;
    return eventually([&] { return flock(tty, LOCK_EX | LOCK_NB) == 0; });
}

}  // namespace

LockHolder hold_lock_of_dev_tty(DevTtyLock kind) {
    LockHolder holder;
    int master = -1;
    int slave = -1;
    int held[2] = {-1, -1};
    int alive[2] = {-1, -1};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(held) != 0 || pipe(alive) != 0 ||
        fcntl(alive[1], F_SETFD, FD_CLOEXEC) != 0) {
        harness_failure(std::string("openpty or pipe: ") + std::strerror(errno));
        return holder;
    }
    holder.pid = fork_to_exec();
    if (holder.pid == 0) {
        close(alive[1]);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
        if (tty < 0 || !take_lock(tty, kind)) _exit(1);
        if (write(held[1], "h", 1) != 1) _exit(1);
        char byte = 0;
        while (read(alive[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(held[1]);
    close(alive[0]);
    holder.alive = alive[1];
    // The holder says it holds the lock, or ends: its own wait has a limit.
    char byte = 0;
    if (read(held[0], &byte, 1) != 1) harness_failure("no lock of /dev/tty");
    close(held[0]);
    close(master);
    close(slave);
    return holder;
}

void stop_holding(LockHolder& holder) {
    if (holder.alive >= 0) close(holder.alive);
    if (holder.pid > 0) waitpid(holder.pid, nullptr, 0);
    holder = LockHolder{};
}

void lock_terminal_device(const Terminal& terminal) {
    // The program takes it for a moment at each look.
    if (!eventually([&] { return flock(terminal.slave, LOCK_EX | LOCK_NB) == 0; }))
        harness_failure("the lock of the terminal's own device was never free");
}
