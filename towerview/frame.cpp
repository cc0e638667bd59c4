#include <cstdint>
#include <cstdio>

#include "towerview/towerview.h"

namespace {

// Eight disks reach at most slot 7, so the slots above it are never drawn.
constexpr std::int32_t drawn_slots = 8;

}  // namespace

void draw_frame(std::FILE* out, const TowerState& tower) {
    for (std::int32_t slot = drawn_slots - 1; slot >= 0; --slot) {
        print(out, "%s%s%s\n", disk_pictures[tower.pegs[0][slot]], disk_pictures[tower.pegs[1][slot]],
              disk_pictures[tower.pegs[2][slot]]);
    }
    print(out, "tops%10i%15i%15i\n", tower.tops[0], tower.tops[1], tower.tops[2]);
    print(out, "steps: %i      start: %i", tower.steps, tower.start);
    print(out, "\n\n\n\n\n\n\n\n\n\n\n");
}

void wait_ms(std::int32_t ms, ClockFn clock) {
    // Differences of readings in unsigned arithmetic stay right across the
    // clock's wrap from 2^31 - 1 to -2^31; one "below" the start by the
    // signed reading of the difference means the clock was set back.
    const std::uint32_t pause = ms < 0 ? 0u : static_cast<std::uint32_t>(ms);
    auto begin = static_cast<std::uint32_t>(clock());
    for (;;) {
        const auto now = static_cast<std::uint32_t>(clock());
        const std::uint32_t passed = now - begin;
        // cppcheck does not see that the unsigned difference wraps around.
        // cppcheck-suppress knownConditionTrueFalse
        if (static_cast<std::int32_t>(passed) < 0) {
            begin = now;
        } else if (passed >= pause) {
            return;
        }
    }
}

bool play_frame(std::FILE* out, TowerState& tower, ClockFn clock) {
    draw_frame(out, tower);
    if (!output_written(out)) return false;
    wait_ms(frame_delay_ms, clock);
    tower_step(tower);
    return true;
}
