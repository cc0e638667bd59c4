// What the portable console code needs of a browser besides the keys: the
// system time, through the page's WASI clock, and write errors as they come.
#include <wasi/api.h>

#include <cstdint>

#include "console/platform.h"

namespace {

// Hands the worker's event loop a turn: the call stack unwinds into
// `unwind_space`, and the worker rewinds it when the program may go on, at
// once while the page can be seen, else once it can be again (worker/).
extern "C" [[clang::import_module("towers_web"), clang::import_name("take_a_turn")]] void towers_take_a_turn(
    unsigned char* unwind_space, std::int32_t unwind_size);

// The call stack while it is unwound: the locals of a few frames.
alignas(16) unsigned char unwind_space[4096];

// A program that reads the clock over and over is waiting on it (towerview's
// pause between frames). The worker would run it without a break, keeping a
// processor busy for a page that may be hidden: so such a program hands the
// event loop a turn every tenth of a second. One that reads the clock a few
// times (towertime, before and after its solve) never does.
constexpr __wasi_timestamp_t turn_every_ns = 100'000'000;
constexpr int readings_of_a_wait = 1000;

__wasi_timestamp_t last_turn_ns = 0;
int readings_since_turn = 0;

void take_a_turn_while_waiting(__wasi_timestamp_t now_ns) {
    if (++readings_since_turn < readings_of_a_wait || now_ns - last_turn_ns < turn_every_ns) return;
    readings_since_turn = 0;
    last_turn_ns = now_ns;
    towers_take_a_turn(unwind_space, static_cast<std::int32_t>(sizeof unwind_space));
}

}  // namespace

std::uint64_t system_time_ticks() {
    // Nanoseconds since 1970 by the system's clock, as the page reads it;
    // the page's clock has no way to fail. The turn comes after the reading,
    // which it leaves as it was.
    __wasi_timestamp_t now = 0;
    static_cast<void>(__wasi_clock_time_get(__WASI_CLOCKID_REALTIME, 1, &now));
    take_a_turn_while_waiting(now);
    return now / 100;
}

int write_error_number(int error) { return error; }
