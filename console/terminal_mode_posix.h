// Terminal modes on POSIX systems, for the console and the tests' terminal
// harness alike.
#pragma once

#include <termios.h>

#include <cstddef>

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
