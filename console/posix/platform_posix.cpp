// What the portable console code needs of a POSIX system besides the
// terminal: the system time, and write errors as the C library reports them.
#include <chrono>
#include <cstdint>

#include "console/platform.h"

std::uint64_t system_time_ticks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<Ticks>(since_epoch).count());
}

int write_error_number(int error) { return error; }
