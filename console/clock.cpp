#include <cstdint>

#include "console/console.h"
#include "console/platform.h"

namespace {

// Recorded during start-up, before main runs.
const std::uint64_t process_start_ticks = system_time_ticks();

}  // namespace

std::int32_t ticks_to_ms(std::uint64_t start_ticks, std::uint64_t now_ticks) {
    // The difference is taken modulo 2^64 and then read as signed, so that a
    // system time set back below the start gives a small negative span.
    const auto span = static_cast<std::int64_t>(now_ticks - start_ticks);
    const std::int64_t ms = span / 10'000;  // rounds toward zero
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}

std::int32_t clock_ms() { return ticks_to_ms(process_start_ticks, system_time_ticks()); }
