// The Tower of Hanoi engine: one position of the puzzle and the iterative
// move rule that advances it by one legal move per call.
//
// Pegs are 0, 1 and 2; disks are 1 (smallest) to N (largest). A slot holds a
// disk number or 0 when empty; slot 0 is the bottom of a peg; `tops` holds the
// index of each peg's topmost disk, or -1 for an empty peg.
//
// The functions are defined here, in the header, small enough for a
// caller's loop to inline. The timed loop that makes the same moves by the
// million is solve.h's.
#pragma once

#include <algorithm>
#include <cstdint>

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

// All disks on peg 1 or on peg 2: the top index of one of them is
// `full_top`, that of a peg holding every disk. Peg 0 is not looked at, so
// the starting tower is not done.
inline bool done(std::int32_t full_top, std::int32_t top_1, std::int32_t top_2) {
    return top_1 == full_top || top_2 == full_top;
}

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
