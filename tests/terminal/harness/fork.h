// fork for a child that only sets up descriptors and signals, then execs or
// waits: what the harness and `detached` do.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#if defined(__i386__) && defined(__linux__)
#include <sys/syscall.h>
#endif

// qemu-user for 32-bit x86 (7.2, as in Debian 12) hangs in the C library's
// fork, in the child; the plain system call works. Such a child needs none
// of the C library's bookkeeping after a fork.
inline pid_t fork_to_exec() {
#if defined(__i386__) && defined(__linux__)
    return static_cast<pid_t>(syscall(SYS_fork));
#else
    return fork();
#endif
}
