// What the portable console code needs of a browser besides the keys: the
// system time, through the page's WASI clock, and write errors as they come.
#include <wasi/api.h>

#include <cstdint>

#include "console/platform.h"

std::uint64_t system_time_ticks() {
    // Nanoseconds since 1970 by the system's clock, as the page reads it;
    // the page's clock has no way to fail.
    __wasi_timestamp_t now = 0;
    static_cast<void>(__wasi_clock_time_get(__WASI_CLOCKID_REALTIME, 1, &now));
    return now / 100;
}

int write_error_number(int error) { return error; }
