// What the portable console code needs of Windows besides the console: the
// system time, and write errors told as POSIX names them.
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "console/platform.h"

std::uint64_t system_time_ticks() {
    // The precise clock: the plain one steps only every 1 to 16 ms.
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

// The C library reports a write to a pipe whose reader has gone as EINVAL;
// the system's own error says what happened.
int write_error_number(int error) {
    const DWORD system_error = GetLastError();
    const bool pipe_closed =
        system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE || system_error == ERROR_PIPE_NOT_CONNECTED;
    if (error == EINVAL && pipe_closed) return EPIPE;
    return error;
}
