// The timed loop: the engine's moves by the million, as towertime's timed
// solve makes them, on a copy of the tower that every compiler keeps in
// registers, with a copy of the pass for each start peg.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "tower/tower.h"

// Solves the tower as a loop of passes would, each pass tower_step then
// tower_done, until tower_done holds: at least one pass. Before each pass
// whose `steps` is a multiple of `every` it calls `on_multiple(steps)` (the
// benchmark's progress line). The same moves as tower_step, made on a copy
// of the tower of its own meanwhile (see below). A constant `every`, so that
// its remainder is never a division.
template <std::int32_t every, typename OnMultiple>
void tower_solve(TowerState& tower, OnMultiple on_multiple);

// ---------------------------------------------------------------------------

namespace tower_detail {

// The solve works on a copy of the pegs, each with a floor under it: slot 0
// holds a disk larger than every disk, and the disks of a peg lie in slots 1
// up. A peg's height, its number of disks, is then the index of its top, and
// an empty peg's top is the floor: it accepts every disk, and as a source
// every target refuses it. No test for an empty peg is needed.
using Height = std::size_t;
using FlooredPeg = std::int32_t[tower_max_capacity + 1];
inline constexpr std::int32_t floor_disk = std::numeric_limits<std::int32_t>::max();

// The six moves that a search from start peg a may find, in the order it
// tries them, b and c being the pegs after a: each source tries the next peg
// first, the one after it second.
enum class Found { a_to_b, a_to_c, b_to_c, b_to_a, c_to_a, c_to_b };

// The first move that the search from start peg `a` meets, given the
// heights of a, b and c: move_from's search (tower.h), on floored pegs, and
// reading c's top as late. It only reads: the caller makes the move, in code
// of its own for each of the six, which goes straight on to the pass of its
// next start.
template <Peg a>
inline Found search(const FlooredPeg (&pegs)[3], Height height_a, Height height_b, Height height_c) {
    constexpr Peg b = next_peg(a);
    constexpr Peg c = next_peg(b);
    const std::int32_t on_a = pegs[a][height_a];
    const std::int32_t on_b = pegs[b][height_b];
    if (on_a < on_b) return Found::a_to_b;
    const std::int32_t on_c = pegs[c][height_c];
    if (on_a < on_c) return Found::a_to_c;
    if (on_b < on_c) return Found::b_to_c;
    if (on_b < on_a) return Found::b_to_a;
    if (on_c < on_a) return Found::c_to_a;
    return Found::c_to_b;
}

// The top disk of `source` onto `target`; the slot it leaves is cleared.
inline void move_top(FlooredPeg& source, Height& source_height, FlooredPeg& target, Height& target_height) {
    target[target_height + 1] = source[source_height];
    source[source_height] = 0;
    --source_height;
    ++target_height;
}

// One stretch of the solve's passes, from the search of the pass that
// begins at `start` to the first move after which the tower is done, or
// `steps` is a multiple of `interval`: then it calls on_multiple(steps)
// for the pass that comes next. Returns the next start.
//
// Out of line on purpose: a browser runs a WebAssembly function in the code
// of its quick first compiler until its next call, so a solve of one call
// would be timed in that code; called once a stretch, the solve runs in the
// optimised code as soon as the browser has it. Natively the call costs
// nothing to speak of: a few dozen calls per solve.
//
// There is a copy of the pass for each start peg, so that every peg index in
// it is a constant, and each of its six moves is code of its own that goes
// straight on to the copy of its next start. The heights are variables of
// their own, which every compiler keeps in registers; a move that picked its
// pegs at run time, or heights in an array, would put them back in memory.
template <std::uint32_t interval, typename OnMultiple>
[[gnu::noinline]] Peg solve_stretch(FlooredPeg (&pegs)[3], Height (&heights)[3], std::uint32_t& steps_kept, Peg start,
                                    Height full_height, OnMultiple& on_multiple) {
    Height h0 = heights[0];
    Height h1 = heights[1];
    Height h2 = heights[2];
    std::uint32_t steps = steps_kept;
    switch (start) {
        case 0: goto from_0;
        case 1: goto from_1;
        default: goto from_2;
    }

    // After each move, the done test (peg 0 is not looked at: the starting
    // tower is not done), then the remainder test of the next pass.
moved_leaving_0:
    ++steps;
    if (h1 == full_height || h2 == full_height) [[unlikely]]
        goto next_start_0;
    if (steps % interval == 0) [[unlikely]]
        goto multiple_0;
from_0:
    switch (search<0>(pegs, h0, h1, h2)) {
        case Found::a_to_b: move_top(pegs[0], h0, pegs[1], h1); goto moved_leaving_2;
        case Found::a_to_c: move_top(pegs[0], h0, pegs[2], h2); goto moved_leaving_1;
        case Found::b_to_c: move_top(pegs[1], h1, pegs[2], h2); goto moved_leaving_0;
        case Found::b_to_a: move_top(pegs[1], h1, pegs[0], h0); goto moved_leaving_2;
        case Found::c_to_a: move_top(pegs[2], h2, pegs[0], h0); goto moved_leaving_1;
        case Found::c_to_b: move_top(pegs[2], h2, pegs[1], h1); goto moved_leaving_0;
    }

moved_leaving_1:
    ++steps;
    if (h1 == full_height || h2 == full_height) [[unlikely]]
        goto next_start_1;
    if (steps % interval == 0) [[unlikely]]
        goto multiple_1;
from_1:
    switch (search<1>(pegs, h1, h2, h0)) {
        case Found::a_to_b: move_top(pegs[1], h1, pegs[2], h2); goto moved_leaving_0;
        case Found::a_to_c: move_top(pegs[1], h1, pegs[0], h0); goto moved_leaving_2;
        case Found::b_to_c: move_top(pegs[2], h2, pegs[0], h0); goto moved_leaving_1;
        case Found::b_to_a: move_top(pegs[2], h2, pegs[1], h1); goto moved_leaving_0;
        case Found::c_to_a: move_top(pegs[0], h0, pegs[1], h1); goto moved_leaving_2;
        case Found::c_to_b: move_top(pegs[0], h0, pegs[2], h2); goto moved_leaving_1;
    }

moved_leaving_2:
    ++steps;
    if (h1 == full_height || h2 == full_height) [[unlikely]]
        goto next_start_2;
    if (steps % interval == 0) [[unlikely]]
        goto multiple_2;
from_2:
    switch (search<2>(pegs, h2, h0, h1)) {
        case Found::a_to_b: move_top(pegs[2], h2, pegs[0], h0); goto moved_leaving_1;
        case Found::a_to_c: move_top(pegs[2], h2, pegs[1], h1); goto moved_leaving_0;
        case Found::b_to_c: move_top(pegs[0], h0, pegs[1], h1); goto moved_leaving_2;
        case Found::b_to_a: move_top(pegs[0], h0, pegs[2], h2); goto moved_leaving_1;
        case Found::c_to_a: move_top(pegs[1], h1, pegs[2], h2); goto moved_leaving_0;
        case Found::c_to_b: move_top(pegs[1], h1, pegs[0], h0); goto moved_leaving_2;
    }

    // Each copy returns a constant of its own, so that no compiler carries
    // the next start in a register from move to move.
multiple_0:
    on_multiple(static_cast<std::int32_t>(steps));
next_start_0:
    heights[0] = h0, heights[1] = h1, heights[2] = h2;
    steps_kept = steps;
    return 0;
multiple_1:
    on_multiple(static_cast<std::int32_t>(steps));
next_start_1:
    heights[0] = h0, heights[1] = h1, heights[2] = h2;
    steps_kept = steps;
    return 1;
multiple_2:
    on_multiple(static_cast<std::int32_t>(steps));
next_start_2:
    heights[0] = h0, heights[1] = h1, heights[2] = h2;
    steps_kept = steps;
    return 2;
}

}  // namespace tower_detail

template <std::int32_t every, typename OnMultiple>
inline void tower_solve(TowerState& tower, OnMultiple on_multiple) {
    using namespace tower_detail;
    static_assert(every >= 1);
    constexpr auto interval = static_cast<std::uint32_t>(every);
    auto steps = static_cast<std::uint32_t>(tower.steps);
    if (steps % interval == 0) on_multiple(static_cast<std::int32_t>(steps));
    // A tower without disks: one pass, which moves nothing and finds it done.
    if (tower.disks == 0) return;
    FlooredPeg pegs[3];
    Height heights[3];
    for (Peg peg = 0; peg < 3; ++peg) {
        pegs[peg][0] = floor_disk;
        std::copy_n(tower.pegs[peg], tower_max_capacity, pegs[peg] + 1);
        const std::int32_t disks_on_peg = tower.tops[peg] + 1;
        heights[peg] = static_cast<Height>(disks_on_peg);
    }
    const auto full_height = static_cast<Height>(tower.disks);
    auto start = static_cast<Peg>(tower.start);
    do {
        start = solve_stretch<interval>(pegs, heights, steps, start, full_height, on_multiple);
    } while (heights[1] != full_height && heights[2] != full_height);
    for (Peg peg = 0; peg < 3; ++peg) {
        std::copy_n(pegs[peg] + 1, tower_max_capacity, tower.pegs[peg]);
        tower.tops[peg] = static_cast<std::int32_t>(heights[peg]) - 1;
    }
    tower.steps = static_cast<std::int32_t>(steps);
    tower.start = static_cast<std::int32_t>(start);
}
