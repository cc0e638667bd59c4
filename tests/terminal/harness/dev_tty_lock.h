// Locks that other processes hold: of /dev/tty, one file for every terminal
// of the machine that anyone may lock, and of the terminal's own device.
#pragma once

#include <sys/types.h>

#include "tests/terminal/harness/pseudo_terminal.h"

// A process of a session of its own, on a terminal of its own, that holds
// a lock of /dev/tty, as a process of another user can. The holder ends
// with stop_holding, or when the process that started it does.
struct LockHolder {
    pid_t pid = -1;
    int alive = -1;  // the holder ends when this closes
};

enum class DevTtyLock {
    // A shared lock, so that tests side by side can each hold one; where
    // another process holds the file to itself, none, as it is locked all
    // the same.
    shared,
    // The file to itself (with_dev_tty_locked), once the tests' shared
    // locks leave it free, within the patience.
    exclusive,
};

LockHolder hold_lock_of_dev_tty(DevTtyLock kind = DevTtyLock::shared);

void stop_holding(LockHolder& holder);

// Takes the lock of the terminal's own device, as another process of its
// owner could: through the harness's own open file of it.
void lock_terminal_device(const Terminal& terminal);
