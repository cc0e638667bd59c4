// towerview: an 8-disk tower drawn as text, one frame per move, every half
// second, forever.
#pragma once

#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "tower/tower.h"

inline constexpr std::int32_t view_disks = 8;
inline constexpr std::int32_t view_slots = 10;
inline constexpr std::int32_t frame_delay_ms = 500;

// The picture of each disk, by disk number, for towers of up to 10 disks:
// 23 characters centred on the 12th, entry 0 being an empty slot. Each is
// kept in a buffer of 29, zero after the picture's last character.
inline constexpr char disk_pictures[11][29] = {
    "                       ", "          [_]          ", "         [___]         ", "        [_____]        ",
    "       [_______]       ", "      [_________]      ", "     [___________]     ", "    [_____________]    ",
    "   [_______________]   ", "  [_________________]  ", " [___________________] ",
};

// Prints one frame of 20 lines: the slots 7 down to 0 of the three pegs side
// by side, the top index of each peg, the move count and start peg, and ten
// empty lines to set it apart from the next frame.
void draw_frame(std::FILE* out, const TowerState& tower);

// Returns at the first reading of `clock` at least `ms` past its reading on
// entry, polling without pause. Should the clock go back (the system time
// was set back), the pause starts again from there. The clock is a constant
// of the program, called directly, not through a pointer that it carries:
// a console layer may let the program rest inside the clock (the browser's
// does, while its page is hidden), which asks that every call on the way be
// one it can follow.
template <ClockFn clock = clock_ms>
void wait_ms(std::int32_t ms);

// One turn of the animation: the frame, the pause, then the next move.
// False, at once, when the frame could not be written.
template <ClockFn clock = clock_ms>
bool play_frame(std::FILE* out, TowerState& tower);

// ---------------------------------------------------------------------------

template <ClockFn clock>
void wait_ms(std::int32_t ms) {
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

template <ClockFn clock>
bool play_frame(std::FILE* out, TowerState& tower) {
    draw_frame(out, tower);
    if (!output_written(out)) return false;
    wait_ms<clock>(frame_delay_ms);
    tower_step(tower);
    return true;
}
