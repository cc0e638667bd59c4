// The timed loop: the engine's moves by the million, as towertime's timed
// solve makes them, on the solve's floored tower (the pegs in memory, each
// with a floor under it), whose three tops and move count live in variables
// of the loop's own, with two passes of its own for each start peg of a
// solve's cycle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "tower/tower.h"

// Makes the passes of a loop on a tower of `disks` disks, each pass
// tower_step then tower_done, until tower_done holds: at least one pass.
// Before each pass whose `steps` is a multiple of `interval` it calls
// `on_multiple(steps)` (the benchmark's progress line), which returns whether
// the solve goes on: one that returns false stops it there, before that
// pass (the benchmark's warm-up). The same moves as tower_step, made on the
// solve's floored tower meanwhile (see below): TOWER_SOLVE_PASS is the pass
// as the timed loop makes it, its remainder test counted down, and its
// tower_step and tower_done in one. The disk count is a
// constant of the solve, so that a stretch takes nothing but the floored
// tower: given the disk count as well, WebKit kept one of the loop's values
// on the stack. A tower of another disk count is solved by tower_step
// itself.
template <std::uint32_t interval, std::int32_t disks, typename OnMultiple>
void tower_solve(TowerState& tower, OnMultiple on_multiple);

// ---------------------------------------------------------------------------

namespace tower_detail {

// Peg numbers are unsigned in the solve: as array indices they then need
// no sign extension.
using Peg = std::uint32_t;

constexpr Peg next_peg(Peg peg) { return peg == 2 ? 0 : peg + 1; }

// The peg that takes no part in a move between `source` and `target`: the
// start of the next pass.
constexpr Peg left_out_by(Peg source, Peg target) { return 3 - source - target; }

// The floored tower: the solve's own pegs, each with a floor under it: slot 0
// holds a disk larger than every disk, and the disks of a peg lie in slots 1
// up. A peg's top is a pointer to the slot of its top disk, and an empty
// peg's top is its floor: it accepts every disk, and as a source every
// target refuses it. No test for an empty peg is needed, and a top is read
// and written with no index to add. Only the slots up to each top are ever
// read, so a move leaves the slot it empties as it was; the tower gets its
// empty slots cleared when it gets its pegs back.
using FlooredPeg = std::int32_t[tower_max_capacity + 1];
using Top = std::int32_t*;
inline constexpr std::int32_t floor_disk = std::numeric_limits<std::int32_t>::max();

// The solve's floored tower: the floored pegs, each peg's height (its number
// of disks, which is its top's distance from its floor) and the move count,
// as a stretch takes them over and hands them back.
struct Floored {
    FlooredPeg pegs[3];
    std::uint32_t heights[3];
    std::uint32_t steps;
};

inline void floor_pegs(const TowerState& tower, Floored& floored) {
    for (Peg peg = 0; peg < 3; ++peg) {
        floored.pegs[peg][0] = floor_disk;
        std::copy_n(tower.pegs[peg], tower_max_capacity, floored.pegs[peg] + 1);
        floored.heights[peg] = static_cast<std::uint32_t>(tower.tops[peg] + 1);
    }
    floored.steps = static_cast<std::uint32_t>(tower.steps);
}

inline void unfloor_pegs(const Floored& floored, TowerState& tower) {
    for (Peg peg = 0; peg < 3; ++peg) {
        const std::uint32_t height = floored.heights[peg];
        std::copy_n(floored.pegs[peg] + 1, height, tower.pegs[peg]);
        std::fill(tower.pegs[peg] + height, tower.pegs[peg] + tower_max_capacity, 0);
        tower.tops[peg] = static_cast<std::int32_t>(height) - 1;
    }
    tower.steps = static_cast<std::int32_t>(floored.steps);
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
// move count it has come to.
template <std::uint32_t interval>
struct MovesToMultiple {
    std::uint32_t next_multiple;
    std::uint32_t left;
    explicit MovesToMultiple(std::uint32_t steps)
        : next_multiple(steps - steps % interval + interval), left(next_multiple - steps) {}
    void move() { --left; }
    [[nodiscard]] bool reached() const { return left == 0; }
    [[nodiscard]] std::uint32_t steps() const { return next_multiple - left; }
};

// How a stretch ends, with `next` as the next start: the tops and the move
// count handed back. Each end returns a constant of its own, so that no compiler
// carries the next start in a register from move to move.
template <Peg next>
[[gnu::always_inline]] inline Peg stretch_ended(Floored& floored, const std::int32_t* top_0, const std::int32_t* top_1,
                                                const std::int32_t* top_2, std::uint32_t steps) {
    floored.heights[0] = static_cast<std::uint32_t>(top_0 - floored.pegs[0]);
    floored.heights[1] = static_cast<std::uint32_t>(top_1 - floored.pegs[1]);
    floored.heights[2] = static_cast<std::uint32_t>(top_2 - floored.pegs[2]);
    floored.steps = steps;
    return next;
}

// The stretch's own words, which these macros use: its tops top_0, top_1
// and top_2, the full marks full_1 and full_2, its moves to the next
// multiple `to_multiple` and its floored tower `floored`.
#define TOWER_SOLVE_END(next) return stretch_ended<(next)>(floored, top_0, top_1, top_2, to_multiple.steps())

// A move of a solve's cycle, a to b or b to a, with the done test of the
// peg that took the disk: it goes straight on to the pass `next_pass`, from
// the peg it left out.
#define TOWER_SOLVE_MOVE(source, target, next_pass)                                \
    move_top<(source), (target)>(top_0, top_1, top_2);                             \
    to_multiple.move();                                                            \
    if (done_after_move_onto<(target)>(top_1, top_2, full_1, full_2)) [[unlikely]] \
        TOWER_SOLVE_END(left_out_by((source), (target)));                          \
    goto next_pass

// A move off the cycle, which the tower's own solution never makes: it ends
// the stretch, and the one from the peg it left out takes over, with the
// done test of tower_solve.
#define TOWER_SOLVE_MOVE_OFF(source, target)           \
    move_top<(source), (target)>(top_0, top_1, top_2); \
    to_multiple.move();                                \
    TOWER_SOLVE_END(left_out_by((source), (target)))

// The timed loop's pass from start peg `a`, b and c being the pegs after it,
// labelled `pass`, the one place where it is written: first the remainder
// test of the pass, which ends the stretch at a multiple with `a` as the
// next start; then the rule's search (source a tries b, then c; source b
// tries c, then a; source c tries a, then b; the disk on top of c is read
// only once a's first target has refused: half of all moves are disk 1
// going from a to b), and the move it finds. Every peg is a constant, so
// that each pass, and each move in it, is code of its own.
#define TOWER_SOLVE_PASS(pass, a, b, c, next_pass)                                                   \
    pass:                                                                                            \
    if (to_multiple.reached()) [[unlikely]]                                                          \
        TOWER_SOLVE_END(a);                                                                          \
    {                                                                                                \
        const std::int32_t on_a = *top_of<(a)>(top_0, top_1, top_2);                                 \
        const std::int32_t on_b = *top_of<(b)>(top_0, top_1, top_2);                                 \
        if (on_a < on_b) [[likely]] {                                                                \
            TOWER_SOLVE_MOVE(a, b, next_pass);                                                       \
        }                                                                                            \
        const std::int32_t on_c = *top_of<(c)>(top_0, top_1, top_2);                                 \
        if (on_a < on_c) [[unlikely]] {                                                              \
            TOWER_SOLVE_MOVE_OFF(a, c);                                                              \
        }                                                                                            \
        if (on_b < on_c) [[unlikely]] {                                                              \
            TOWER_SOLVE_MOVE_OFF(b, c);                                                              \
        }                                                                                            \
        if (on_b < on_a) {                                                                           \
            TOWER_SOLVE_MOVE(b, a, next_pass);                                                       \
        }                                                                                            \
        if (on_c < on_a) {                                                                           \
            TOWER_SOLVE_MOVE_OFF(c, a);                                                              \
        }                                                                                            \
        /* Disk 1 always has a move: in a tower with disks one above is made, and this one never. */ \
        TOWER_SOLVE_MOVE_OFF(c, b);                                                                  \
    }

// A stretch of the solve's passes, from the pass that begins at `start` to
// the first move after which the tower is done, or `steps` is a multiple of
// `interval`, or the first move off the solve's cycle. Returns the next
// start. A stretch keeps the tops and its move count in variables of its own,
// which the compilers keep in registers (the pegs stay in memory), and
// hands them back as it ends.
//
// The cycle: in a solve every move is between the start peg and the peg
// after it (disk 1 going on, or the one move that leaves disk 1 where it
// is), so the next start is the peg two after it (`third`). The passes
// from the start, from the third peg and from the second follow one
// another so, twice round one loop that is entered at its head alone, as
// WebAssembly's loops must be: the loop passes its head, where Chromium and
// Firefox check whether to interrupt it, once in six moves. A move off the
// cycle, which no solve from the starting tower makes (the first move past
// a finished tower is one), ends the stretch, rather than jump into the
// middle of the loop.
//
// Out of line on purpose: Chromium and Firefox run a WebAssembly function in
// the code of their quick first compiler until its next call (WebKit can
// also enter its optimised code at a loop's head), so a solve of one call
// would be timed in that code; called once a stretch, the solve runs in the
// optimised code as soon as the browser has it. And it calls nothing
// itself: a call in a loop's function makes a browser keep the loop's
// values out of the registers that the call may clobber, and the loop
// slower. Natively the call costs nothing to speak of: some seventy calls
// per solve, one a million moves.
template <Peg start, std::uint32_t interval, std::int32_t disks>
[[gnu::noinline]] Peg solve_stretch(Floored& floored) {
    constexpr Peg second = next_peg(start);
    constexpr Peg third = next_peg(second);
    FlooredPeg(&pegs)[3] = floored.pegs;
    Top top_0 = pegs[0] + floored.heights[0];
    Top top_1 = pegs[1] + floored.heights[1];
    Top top_2 = pegs[2] + floored.heights[2];
    const Top full_1 = pegs[1] + disks;
    const Top full_2 = pegs[2] + disks;
    MovesToMultiple<interval> to_multiple(floored.steps);
    TOWER_SOLVE_PASS(from_first, start, second, third, from_third)
    TOWER_SOLVE_PASS(from_third, third, start, second, from_second)
    TOWER_SOLVE_PASS(from_second, second, third, start, again_from_first)
    TOWER_SOLVE_PASS(again_from_first, start, second, third, again_from_third)
    TOWER_SOLVE_PASS(again_from_third, third, start, second, again_from_second)
    TOWER_SOLVE_PASS(again_from_second, second, third, start, from_first)
}

#undef TOWER_SOLVE_PASS
#undef TOWER_SOLVE_MOVE_OFF
#undef TOWER_SOLVE_MOVE
#undef TOWER_SOLVE_END

// The stretch from `start`, chosen once a stretch.
template <std::uint32_t interval, std::int32_t disks>
inline Peg solve_stretch_from(Peg start, Floored& floored) {
    switch (start) {
        case 0: return solve_stretch<0, interval, disks>(floored);
        case 1: return solve_stretch<1, interval, disks>(floored);
        default: return solve_stretch<2, interval, disks>(floored);
    }
}

// The passes of the loop as the rule words them: for a tower that the
// solve was not compiled for.
template <std::uint32_t interval, typename OnMultiple>
void solve_by_steps(TowerState& tower, OnMultiple& on_multiple) {
    do {
        const auto steps = static_cast<std::uint32_t>(tower.steps);
        if (steps % interval == 0 && !on_multiple(tower.steps)) return;
        tower_step(tower);
    } while (!tower_done(tower));
}

}  // namespace tower_detail

template <std::uint32_t interval, std::int32_t disks, typename OnMultiple>
inline void tower_solve(TowerState& tower, OnMultiple on_multiple) {
    using namespace tower_detail;
    static_assert(interval >= 1);
    static_assert(disks >= 0 && disks <= tower_max_capacity);
    if (tower.disks != disks) {
        solve_by_steps<interval>(tower, on_multiple);
        return;
    }
    // A tower without disks: one pass, which moves nothing and finds it done.
    if constexpr (disks == 0) {
        if (static_cast<std::uint32_t>(tower.steps) % interval == 0) on_multiple(tower.steps);
    } else {
        constexpr auto full_height = static_cast<std::uint32_t>(disks);
        Floored floored;
        floor_pegs(tower, floored);
        auto start = static_cast<Peg>(tower.start);
        // The progress test of each stretch's first pass: the stretch makes
        // those of the passes after it.
        while (floored.steps % interval != 0 || on_multiple(static_cast<std::int32_t>(floored.steps))) {
            start = solve_stretch_from<interval, disks>(start, floored);
            if (floored.heights[1] == full_height || floored.heights[2] == full_height) break;
        }
        unfloor_pegs(floored, tower);
        tower.start = static_cast<std::int32_t>(start);
    }
}
