// Helpers of the console on POSIX systems and of the tests' terminal
// harness alike: comparing two modes, waiting for input, a clock that only
// goes forward, sleeping, and a descriptor kept clear of the standard ones.
#pragma once

#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// Whether two modes are the same in every flag and control character.
// Safe in a signal handler.
inline bool same_mode(const termios& a, const termios& b) {
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
        return false;
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i]) return false;
    }
    return true;
}

// Waits until `fd` has something to read, `timeout_ms` at most (-1: no
// limit). Returns 1 when it has, 0 when nothing came in time or a signal
// came first, -1 on failure. select, not poll: poll does not work on
// terminals everywhere (macOS).
inline int wait_readable(int fd, int timeout_ms) {
    if (fd < 0 || fd >= FD_SETSIZE) return -1;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval timeout{};
    timeout.tv_sec = timeout_ms / 1000;
    timeout.tv_usec = static_cast<suseconds_t>(timeout_ms % 1000) * 1000;
    const int ready = select(fd + 1, &readable, nullptr, nullptr, timeout_ms < 0 ? nullptr : &timeout);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
}

// Milliseconds on a clock that only goes forward, for time-outs: the
// system time may be set back or on meanwhile. Safe in a signal handler.
inline std::int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The whole span, even when a signal comes meanwhile.
inline void sleep_ms(int ms) {
    timespec left{ms / 1000, (ms % 1000) * 1'000'000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// A descriptor of our own above 0 to 2: should standard output be closed,
// a file opened now must not take its place.
inline int kept_clear_of_standard_streams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}
