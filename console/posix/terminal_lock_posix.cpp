#include "console/posix/terminal_lock_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <initializer_list>

#include "console/posix/helpers_posix.h"

namespace {

// -1 when no standard stream names the device: then there is no lock.
volatile std::sig_atomic_t lock_fd = -1;

// A look that may wait for the lock waits this long at most, then goes on
// without it: a program of ours holds it for a moment only, and one stopped
// while holding it (SIGSTOP) must not stop the others.
constexpr int lock_patience_ms = 100;
constexpr int lock_retry_ms = 5;

// Set when a look has waited its whole patience in vain: the lock is taken
// elsewhere, perhaps for ever. Until we get it again, each look tries once
// and goes on without it, so that such a lock delays one look, not each.
volatile std::sig_atomic_t lock_taken_elsewhere = 0;

bool try_lock() { return flock(lock_fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace

// tcgetpgrp answers only for the process's controlling terminal (tcgetsid
// would do too, but qemu-i386 answers it wrongly).
void open_terminal_lock() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (isatty(fd) == 0 || tcgetpgrp(fd) < 0) continue;
        char name[256] = {};
        if (ttyname_r(fd, name, sizeof name) != 0) continue;
        const int device = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (device >= 0) {
            lock_fd = kept_clear_of_standard_streams(device);
            return;
        }
    }
}

Locked take_terminal_lock(LockUse use) {
    if (lock_fd < 0) return Locked::without;
    if (try_lock()) {
        lock_taken_elsewhere = 0;
        return Locked::taken;
    }
    if (use == skip_if_locked) return Locked::skip;
    if (lock_taken_elsewhere) return Locked::without;
    const std::int64_t give_up_at = monotonic_ms() + lock_patience_ms;
    while (monotonic_ms() < give_up_at) {
        sleep_ms(lock_retry_ms);
        if (try_lock()) return Locked::taken;
    }
    lock_taken_elsewhere = 1;
    return Locked::without;
}

void release_terminal_lock() { flock(lock_fd, LOCK_UN); }
