// The Tower of Hanoi engine: one position of the puzzle and the iterative
// move rule that advances it by one legal move per call.
//
// Pegs are 0, 1 and 2; disks are 1 (smallest) to N (largest). A slot holds a
// disk number or 0 when empty; slot 0 is the bottom of a peg; `tops` holds the
// index of each peg's topmost disk, or -1 for an empty peg.
//
// The functions are defined here, in the header: tower_solve, the timed
// loop, is a template on its progress call, and the others are small enough
// for a caller's loop to inline.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

inline constexpr std::int32_t tower_max_capacity = 64;

struct TowerState {
    std::int32_t disks;
    std::int32_t capacity;
    std::int32_t pegs[3][tower_max_capacity];
    std::int32_t tops[3];
    std::int32_t steps;
    std::int32_t start;
};

// Stacks `disks` disks on peg 0, largest at the bottom. The capacity is
// clamped to 0..tower_max_capacity and the disk count to 0..capacity, so no
// slot outside the pegs is ever written.
void tower_init(TowerState& tower, std::int32_t disks, std::int32_t capacity);

// Makes the first legal move met by searching the source pegs from `start`
// onwards (wrapping from 2 to 0), each source trying the next peg first and
// the one after it second. Afterwards `start` is the peg that took no part in
// the move. From the starting position this is the minimal solution; past it
// the tower is carried on to the next peg every 2^N - 1 calls.
// A tower without disks has no move: nothing changes.
void tower_step(TowerState& tower);

// True when all disks stand on peg 1 or on peg 2.
bool tower_done(const TowerState& tower);

// Solves the tower as a loop of passes would, each pass tower_step then
// tower_done, until tower_done holds: at least one pass. Before each pass
// whose `steps` is a multiple of `every` it calls `on_multiple(steps)` (the
// benchmark's progress line). The same moves as tower_step; the loop that
// makes millions of them calls this, as it works on a copy of the tower of
// its own meanwhile (see below). A constant `every`, so that its remainder
// is never a division.
template <std::int32_t every, typename OnMultiple>
void tower_solve(TowerState& tower, OnMultiple on_multiple);

// ---------------------------------------------------------------------------

namespace tower_detail {

static_assert((tower_max_capacity & (tower_max_capacity - 1)) == 0, "slot masks need a power of two");

// Peg numbers and slot indices are unsigned inside the engine: as array
// indices they then need no sign extension, which the timed loop notices.
using Peg = std::uint32_t;
using Pegs = std::int32_t[3][tower_max_capacity];

constexpr Peg next_peg(Peg peg) { return peg == 2 ? 0 : peg + 1; }

// The top disk of `peg`, whose top index is `top`, ranked so that "accepts"
// is one unsigned comparison: disk d ranks d - 1. An empty peg (top -1) reads
// slot -1 & 63 = 63, which like every slot of an empty peg holds 0, and 0 - 1
// wraps to the largest rank: an empty peg accepts every disk, and as a source
// it is refused by every target. No test for -1 is needed.
inline std::uint32_t top_rank(const Pegs& pegs, Peg peg, std::int32_t top) {
    const std::uint32_t slot = static_cast<std::uint32_t>(top) & (tower_max_capacity - 1);
    return static_cast<std::uint32_t>(pegs[peg][slot]) - 1u;
}

// Moves the disk ranked `rank` from the top of `source` onto `target`, and
// counts the two tops on. The pegs are constants: each of the six moves of
// a search is code of its own, which no compiler merges into one that picks
// its pegs, or its tops, at run time.
template <Peg source, Peg target>
inline void move_disk(Pegs& pegs, std::int32_t& from, std::int32_t& onto, std::uint32_t rank) {
    pegs[target][static_cast<std::uint32_t>(onto + 1)] = static_cast<std::int32_t>(rank + 1u);
    pegs[source][static_cast<std::uint32_t>(from)] = 0;
    --from;
    ++onto;
}

// The search from start peg `a`, on the tops of the pegs in search order a,
// b, c: those of a tower, or a loop's copies of them. Source a tries b, then
// c; source b tries c, then a; source c tries a, then b. The first target
// whose top ranks above the source's takes the disk. Returns the peg that
// took no part in the move, the next start.
//
// With `a` a constant every peg index is one too. Each top is read once here
// and written once at the end, whichever move is made: no write depends on
// the move, so a compiler can keep the three tops in registers from one move
// to the next wherever they are variables of their own, whatever it merges.
template <Peg a>
inline Peg move_from(Pegs& pegs, std::int32_t& top_a, std::int32_t& top_b, std::int32_t& top_c) {
    constexpr Peg b = next_peg(a);
    constexpr Peg c = next_peg(b);
    std::int32_t at_a = top_a;
    std::int32_t at_b = top_b;
    std::int32_t at_c = top_c;
    const std::uint32_t rank_a = top_rank(pegs, a, at_a);
    const std::uint32_t rank_b = top_rank(pegs, b, at_b);
    // The disk on top of c is read only once a's first target has refused:
    // half of all moves are disk 1 going from a to b.
    Peg left_out = c;
    if (rank_b > rank_a) {
        move_disk<a, b>(pegs, at_a, at_b, rank_a);
    } else if (const std::uint32_t rank_c = top_rank(pegs, c, at_c); rank_c > rank_a) {
        move_disk<a, c>(pegs, at_a, at_c, rank_a);
        left_out = b;
    } else if (rank_c > rank_b) {
        move_disk<b, c>(pegs, at_b, at_c, rank_b);
        left_out = a;
    } else if (rank_a > rank_b) {
        move_disk<b, a>(pegs, at_b, at_a, rank_b);
    } else if (rank_a > rank_c) {
        move_disk<c, a>(pegs, at_c, at_a, rank_c);
        left_out = b;
    } else {
        // Disk 1 always has a move, so in a tower with disks this last one
        // is all that is left.
        move_disk<c, b>(pegs, at_c, at_b, rank_c);
        left_out = a;
    }
    top_a = at_a;
    top_b = at_b;
    top_c = at_c;
    return left_out;
}

// All `full + 1` disks on peg 1 or on peg 2.
inline bool done(std::int32_t full, std::int32_t top_1, std::int32_t top_2) { return top_1 == full || top_2 == full; }

}  // namespace tower_detail

inline void tower_init(TowerState& tower, std::int32_t disks, std::int32_t capacity) {
    const std::int32_t slots = std::clamp(capacity, std::int32_t{0}, tower_max_capacity);
    const std::int32_t count = std::clamp(disks, std::int32_t{0}, slots);
    for (std::int32_t peg = 0; peg < 3; ++peg) {
        for (std::int32_t slot = 0; slot < tower_max_capacity; ++slot) tower.pegs[peg][slot] = 0;
    }
    for (std::int32_t slot = 0; slot < count; ++slot) tower.pegs[0][slot] = count - slot;
    tower.tops[0] = count - 1;
    tower.tops[1] = -1;
    tower.tops[2] = -1;
    tower.disks = count;
    tower.capacity = slots;
    tower.steps = 0;
    tower.start = 0;
}

// Counters are unsigned inside the engine, so that even one run past 2^31
// wraps instead of being undefined.
inline void tower_step(TowerState& tower) {
    using namespace tower_detail;
    if (tower.disks == 0) return;  // no disk, no move
    Peg left_out = 0;
    std::int32_t(&tops)[3] = tower.tops;
    switch (tower.start) {
        case 0: left_out = move_from<0>(tower.pegs, tops[0], tops[1], tops[2]); break;
        case 1: left_out = move_from<1>(tower.pegs, tops[1], tops[2], tops[0]); break;
        default: left_out = move_from<2>(tower.pegs, tops[2], tops[0], tops[1]); break;
    }
    tower.start = static_cast<std::int32_t>(left_out);
    tower.steps = static_cast<std::int32_t>(static_cast<std::uint32_t>(tower.steps) + 1u);
}

inline bool tower_done(const TowerState& tower) {
    return tower_detail::done(tower.disks - 1, tower.tops[1], tower.tops[2]);
}

// ---------------------------------------------------------------------------
// The timed loop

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
// heights of a, b and c. It only reads: the caller makes the move, in code
// of its own for each of the six, which goes straight on to the pass of its
// next start.
template <Peg a>
inline Found search(const FlooredPeg (&pegs)[3], Height height_a, Height height_b, Height height_c) {
    constexpr Peg b = next_peg(a);
    constexpr Peg c = next_peg(b);
    const std::int32_t on_a = pegs[a][height_a];
    const std::int32_t on_b = pegs[b][height_b];
    if (on_a < on_b) return Found::a_to_b;
    // The top of c is read only once a's first target has refused: half of
    // all moves are disk 1 going from a to b.
    const std::int32_t on_c = pegs[c][height_c];
    if (on_a < on_c) return Found::a_to_c;
    if (on_b < on_c) return Found::b_to_c;
    if (on_b < on_a) return Found::b_to_a;
    if (on_c < on_a) return Found::c_to_a;
    // Disk 1 always has a move, so in a tower with disks this is all that is left.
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
                                    Height full, OnMultiple& on_multiple) {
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
    if (h1 == full || h2 == full) [[unlikely]]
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
    if (h1 == full || h2 == full) [[unlikely]]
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
    if (h1 == full || h2 == full) [[unlikely]]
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
    const auto full = static_cast<Height>(tower.disks);
    auto start = static_cast<Peg>(tower.start);
    do {
        start = solve_stretch<interval>(pegs, heights, steps, start, full, on_multiple);
    } while (heights[1] != full && heights[2] != full);
    for (Peg peg = 0; peg < 3; ++peg) {
        std::copy_n(pegs[peg] + 1, tower_max_capacity, tower.pegs[peg]);
        tower.tops[peg] = static_cast<std::int32_t>(heights[peg]) - 1;
    }
    tower.steps = static_cast<std::int32_t>(steps);
    tower.start = static_cast<std::int32_t>(start);
}
