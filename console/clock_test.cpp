#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t ticks_per_ms = 10'000;
constexpr std::uint64_t max_ticks = std::numeric_limits<std::uint64_t>::max();

TEST(TicksToMs, RoundsTowardZeroAndKeepsTheLow32Bits) {
    struct Case {
        std::uint64_t start, now;
        std::int32_t ms;
    };
    const Case cases[] = {
        {5, 5, 0},
        {0, ticks_per_ms - 1, 0},
        {0, ticks_per_ms, 1},
        {1'000'000, 1'000'000 + 850 * ticks_per_ms + 9'999, 850},
        // Across the wrap of the tick count itself.
        {max_ticks - 4'999, 5'000, 1},
        // The system time set back below the start: a negative span, rounded toward zero.
        {1'000'000'000, 1'000'000'000 - 1000 * ticks_per_ms, -1000},
        {1'000'000'000, 1'000'000'000 - ticks_per_ms + 1, 0},
        {1'000'000'000, 1'000'000'000 - ticks_per_ms - 1, -1},
        {5'000, max_ticks - 4'999, -1},
        // Only the low 32 bits of the millisecond count are kept, read as signed.
        {0, 0x7fff'ffffull * ticks_per_ms, std::numeric_limits<std::int32_t>::max()},
        {0, 0x8000'0000ull * ticks_per_ms, std::numeric_limits<std::int32_t>::min()},
        {0, 0xffff'ffffull * ticks_per_ms, -1},
        {0, 0x1'0000'0007ull * ticks_per_ms, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ticks_to_ms(c.start, c.now), c.ms) << c.start << " to " << c.now;
    }
}

}  // namespace
