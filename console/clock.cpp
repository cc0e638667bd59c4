#include "console/console.h"

#include <chrono>

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

std::uint64_t system_ticks() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<Ticks>(since_epoch).count());
}

// Recorded during start-up, before main runs.
const std::uint64_t process_start_ticks = system_ticks();

}  // namespace

std::int32_t ticks_to_ms(std::uint64_t start_ticks, std::uint64_t now_ticks) {
    const std::uint64_t ms = (now_ticks - start_ticks) / 10'000u;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

std::int32_t clock_ms() { return ticks_to_ms(process_start_ticks, system_ticks()); }
