// The timed loop: the engine's moves by the million, as towertime's timed
// solve makes them, on a copy of the tower that every compiler keeps in
// registers, with copies of the pass that each know their start peg.
#pragma once

#include <algorithm>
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

// Peg numbers are unsigned in the solve: as array indices they then need
// no sign extension.
using Peg = std::uint32_t;

constexpr Peg next_peg(Peg peg) { return peg == 2 ? 0 : peg + 1; }

// The solve works on a copy of the pegs, each with a floor under it: slot 0
// holds a disk larger than every disk, and the disks of a peg lie in slots 1
// up. A peg's top is a pointer to the slot of its top disk, and an empty
// peg's top is its floor: it accepts every disk, and as a source every
// target refuses it. No test for an empty peg is needed, and a top is read
// and written with no index to add. Only the slots up to each top are ever
// read, so a move leaves the slot it empties as it was; the tower gets its
// empty slots cleared when it gets the pegs back.
using FlooredPeg = std::int32_t[tower_max_capacity + 1];
using Top = std::int32_t*;
inline constexpr std::int32_t floor_disk = std::numeric_limits<std::int32_t>::max();

// The solve's copy of the tower: the floored pegs, and each peg's height, its
// number of disks, which is its top's distance from its floor.
struct Floored {
    FlooredPeg pegs[3];
    std::uint32_t heights[3];
};

inline void floor_pegs(const TowerState& tower, Floored& floored) {
    for (Peg peg = 0; peg < 3; ++peg) {
        floored.pegs[peg][0] = floor_disk;
        std::copy_n(tower.pegs[peg], tower_max_capacity, floored.pegs[peg] + 1);
        floored.heights[peg] = static_cast<std::uint32_t>(tower.tops[peg] + 1);
    }
}

inline void unfloor_pegs(const Floored& floored, TowerState& tower) {
    for (Peg peg = 0; peg < 3; ++peg) {
        const std::uint32_t height = floored.heights[peg];
        std::copy_n(floored.pegs[peg] + 1, height, tower.pegs[peg]);
        std::fill(tower.pegs[peg] + height, tower.pegs[peg] + tower_max_capacity, 0);
        tower.tops[peg] = static_cast<std::int32_t>(height) - 1;
    }
}

// The top of `peg` among the three, each a variable of its own.
template <Peg peg>
constexpr Top& top_of(Top& top_0, Top& top_1, Top& top_2) {
    if constexpr (peg == 0)
        return top_0;
    else if constexpr (peg == 1)
        return top_1;
    else
        return top_2;
}

// The top disk of `source` onto `target`.
template <Peg source, Peg target>
inline void move_top(Top& top_0, Top& top_1, Top& top_2) {
    Top& from = top_of<source>(top_0, top_1, top_2);
    Top& onto = top_of<target>(top_0, top_1, top_2);
    onto[1] = *from;
    --from;
    ++onto;
}

// tower_done after a move onto `target`, from a tower that was not done:
// only the peg that took the disk can have become full, and only peg 1 or
// peg 2 counts (the starting tower, on peg 0, is not done). One comparison,
// or none after a move onto peg 0.
template <Peg target>
inline bool done_after_move_onto(const std::int32_t* top_1, const std::int32_t* top_2, const std::int32_t* full_1,
                                 const std::int32_t* full_2) {
    if constexpr (target == 1)
        return top_1 == full_1;
    else if constexpr (target == 2)
        return top_2 == full_2;
    else
        return false;
}

// The remainder test of each pass, `steps % interval == 0`, as a count of the
// moves left until the next multiple, which a stretch reaches first: one
// comparison with zero, where a remainder is a multiplication natively and
// a division in WebAssembly. A stretch counts its moves so, and tells the
// count it has come to.
template <std::uint32_t interval>
struct MovesToMultiple {
    std::uint32_t next_multiple;
    std::uint32_t left;
    explicit MovesToMultiple(std::uint32_t steps)
        : next_multiple(steps - steps % interval + interval), left(next_multiple - steps) {}
    void move() { --left; }
    [[nodiscard]] bool at_multiple() const { return left == 0; }
    [[nodiscard]] std::uint32_t steps() const { return next_multiple - left; }
};

// How a stretch ends, after its last move, with `next` as the next start:
// the call for the multiple that it has come to, unless the tower is done
// (`at_multiple` null), and the tops and the count handed back. Each copy
// returns a constant of its own, so that no compiler carries the next start
// in a register from move to move. Inlined at every end, as native
// compilers have it: Clang leaves it out of line for WebAssembly, and
// Firefox then takes some six per cent longer over the whole solve.
template <Peg next, typename OnMultiple>
[[gnu::always_inline]] inline Peg stretch_ended(Floored& floored, const std::int32_t* top_0, const std::int32_t* top_1,
                                                const std::int32_t* top_2, std::uint32_t& steps,
                                                std::uint32_t steps_now, OnMultiple* at_multiple) {
    if (at_multiple != nullptr) (*at_multiple)(static_cast<std::int32_t>(steps_now));
    floored.heights[0] = static_cast<std::uint32_t>(top_0 - floored.pegs[0]);
    floored.heights[1] = static_cast<std::uint32_t>(top_1 - floored.pegs[1]);
    floored.heights[2] = static_cast<std::uint32_t>(top_2 - floored.pegs[2]);
    steps = steps_now;
    return next;
}

// The pass, the one place where its search and its moves are written: a
// stretch's copy of the pass from start peg `a`, b and c being the pegs
// after it, labelled `copy`. First the remainder test of the pass, which
// ends the stretch at a multiple with `a` as the next start; then the search
// (source a tries b, then c; source b tries c, then a; source c tries a,
// then b; the disk on top of c is read only once a's first target has
// refused: half of all moves are disk 1 going from a to b), and the move it
// finds, with the done test of the peg that took the disk. A move goes
// straight on to the copy that it names: `after_a` when it leaves a out,
// `after_b` when it leaves b out, `after_c` for c. Every peg is a constant,
// so that each copy, and each move in it, is code of its own.
#define TOWER_SOLVE_MOVE(source, target, left_out, after)                                                          \
    move_top<(source), (target)>(top_0, top_1, top_2);                                                             \
    count.move();                                                                                                  \
    if (done_after_move_onto<(target)>(top_1, top_2, full_1, full_2)) [[unlikely]]                                 \
        return stretch_ended<(left_out), OnMultiple>(floored, top_0, top_1, top_2, steps, count.steps(), nullptr); \
    goto after

#define TOWER_SOLVE_COPY(copy, a, b, c, after_a, after_b, after_c)                                   \
    copy:                                                                                            \
    if (count.at_multiple()) [[unlikely]]                                                            \
        return stretch_ended<(a)>(floored, top_0, top_1, top_2, steps, count.steps(), &on_multiple); \
    {                                                                                                \
        const std::int32_t on_a = *top_of<(a)>(top_0, top_1, top_2);                                 \
        const std::int32_t on_b = *top_of<(b)>(top_0, top_1, top_2);                                 \
        if (on_a < on_b) {                                                                           \
            TOWER_SOLVE_MOVE(a, b, c, after_c);                                                      \
        }                                                                                            \
        const std::int32_t on_c = *top_of<(c)>(top_0, top_1, top_2);                                 \
        if (on_a < on_c) {                                                                           \
            TOWER_SOLVE_MOVE(a, c, b, after_b);                                                      \
        }                                                                                            \
        if (on_b < on_c) {                                                                           \
            TOWER_SOLVE_MOVE(b, c, a, after_a);                                                      \
        }                                                                                            \
        if (on_b < on_a) {                                                                           \
            TOWER_SOLVE_MOVE(b, a, c, after_c);                                                      \
        }                                                                                            \
        if (on_c < on_a) {                                                                           \
            TOWER_SOLVE_MOVE(c, a, b, after_b);                                                      \
        }                                                                                            \
        /* Disk 1 always has a move, so in a tower with disks this last one is all that is left. */  \
        TOWER_SOLVE_MOVE(c, b, a, after_a);                                                          \
    }

// A stretch of the solve's passes, from the pass that begins at `start` to
// the first move after which the tower is done, or `steps` is a multiple of
// `interval`: then it calls on_multiple(steps) for the pass that comes next.
// Returns the next start. A stretch keeps the tops and its count in
// variables of its own, which every compiler keeps in registers, and hands
// them back as it ends.
//
// Four copies of the pass: the start's (first), the next peg's (second), and
// the third peg's twice, one entered from the first copy alone, the other
// from the second alone, each besides from itself. Every move then goes on
// within a loop that it entered at its head, and the stretch is entered at
// the head of its outermost loop alone: each loop has one entry, as
// WebAssembly's loops must. Where a loop could be entered in its middle,
// WebAssembly would need a variable naming the copy to go to, and a jump on
// it at every move. Natively the four copies are as fast as three, one for
// each start peg, entered at any.
//
// Out of line on purpose: a browser runs a WebAssembly function in the code
// of its quick first compiler until its next call, so a solve of one call
// would be timed in that code; called once a stretch, the solve runs in the
// optimised code as soon as the browser has it. Natively the call costs
// nothing to speak of: a few dozen calls per solve.
template <Peg start, std::uint32_t interval, typename OnMultiple>
[[gnu::noinline]] Peg solve_stretch(Floored& floored, std::uint32_t& steps, OnMultiple& on_multiple,
                                    std::uint32_t full_height) {
    constexpr Peg second = next_peg(start);
    constexpr Peg third = next_peg(second);
    FlooredPeg(&pegs)[3] = floored.pegs;
    Top top_0 = pegs[0] + floored.heights[0];
    Top top_1 = pegs[1] + floored.heights[1];
    Top top_2 = pegs[2] + floored.heights[2];
    const Top full_1 = pegs[1] + full_height;
    const Top full_2 = pegs[2] + full_height;
    MovesToMultiple<interval> count(steps);
    TOWER_SOLVE_COPY(from_first, start, second, third, from_first, from_second, from_third_after_first)
    TOWER_SOLVE_COPY(from_third_after_first, third, start, second, from_third_after_first, from_first, from_second)
    TOWER_SOLVE_COPY(from_second, second, third, start, from_second, from_third_after_second, from_first)
    TOWER_SOLVE_COPY(from_third_after_second, third, start, second, from_third_after_second, from_first, from_second)
}

#undef TOWER_SOLVE_COPY
#undef TOWER_SOLVE_MOVE

// The stretch from `start`, chosen once a stretch.
template <std::uint32_t interval, typename OnMultiple>
inline Peg solve_stretch_from(Peg start, Floored& floored, std::uint32_t& steps, OnMultiple& on_multiple,
                              std::uint32_t full_height) {
    switch (start) {
        case 0: return solve_stretch<0, interval>(floored, steps, on_multiple, full_height);
        case 1: return solve_stretch<1, interval>(floored, steps, on_multiple, full_height);
        default: return solve_stretch<2, interval>(floored, steps, on_multiple, full_height);
    }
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
    Floored floored;
    floor_pegs(tower, floored);
    const auto full_height = static_cast<std::uint32_t>(tower.disks);
    auto start = static_cast<Peg>(tower.start);
    do {
        start = solve_stretch_from<interval>(start, floored, steps, on_multiple, full_height);
    } while (floored.heights[1] != full_height && floored.heights[2] != full_height);
    unfloor_pegs(floored, tower);
    tower.steps = static_cast<std::int32_t>(steps);
    tower.start = static_cast<std::int32_t>(start);
}
