// The Tower of Hanoi engine: one position of the puzzle and the iterative
// move rule that advances it by one legal move per call.
//
// Pegs are 0, 1 and 2; disks are 1 (smallest) to N (largest). A slot holds a
// disk number or 0 when empty; slot 0 is the bottom of a peg; `tops` holds the
// index of each peg's topmost disk, or -1 for an empty peg.
//
// The functions are defined here, in the header, so that a caller's loop can
// inline them: the benchmark times 2^26 - 1 of these calls.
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

constexpr Peg next_peg(Peg peg) { return peg == 2 ? 0 : peg + 1; }

// The top disk of `peg`, whose top index is `top`, ranked so that "accepts"
// is one unsigned comparison: disk d ranks d - 1. An empty peg (top -1) reads
// slot -1 & 63 = 63, which like every slot of an empty peg holds 0, and 0 - 1
// wraps to the largest rank: an empty peg accepts every disk, and as a source
// it is refused by every target. No test for -1 is needed.
inline std::uint32_t top_rank(const TowerState& tower, Peg peg, std::int32_t top) {
    const std::uint32_t slot = static_cast<std::uint32_t>(top) & (tower_max_capacity - 1);
    return static_cast<std::uint32_t>(tower.pegs[peg][slot]) - 1u;
}

// Moves the disk ranked `rank` from the top of `source` (top index `from`)
// onto `target` (top index `onto`); `other`, the third peg, keeps its top
// index `top`. Every field is written on every move, the unchanged top
// included: a caller's loop then stores none of them conditionally, so the
// compiler can keep them all in registers and write them back once.
inline void move_top(TowerState& tower, Peg source, std::int32_t from, Peg target, std::int32_t onto, Peg other,
                     std::int32_t top, std::uint32_t rank) {
    tower.pegs[target][static_cast<std::uint32_t>(onto + 1)] = static_cast<std::int32_t>(rank + 1u);
    tower.pegs[source][static_cast<std::uint32_t>(from)] = 0;
    tower.tops[source] = from - 1;
    tower.tops[target] = onto + 1;
    tower.tops[other] = top;
    // Unsigned, so that even a counter run past 2^31 wraps instead of being undefined.
    tower.steps = static_cast<std::int32_t>(static_cast<std::uint32_t>(tower.steps) + 1u);
    tower.start = static_cast<std::int32_t>(other);
}

// The search from start peg `a`. The pegs in search order are a, b, c.
// Source a tries b, then c; source b tries c, then a; source c tries a, then
// b. The first target whose top ranks above the source's takes the disk. The
// disk on top of c is read only once a's first target has refused: half of
// all moves are disk 1 going from a to b.
//
// With `a` a constant every peg index is one too, so in a caller's loop
// `tops` need not live in memory: the compiler can keep the three tops, and
// `steps` and `start`, in registers from one move to the next.
template <Peg a>
inline void step_from(TowerState& tower) {
    constexpr Peg b = next_peg(a);
    constexpr Peg c = next_peg(b);
    const std::int32_t top_a = tower.tops[a];
    const std::int32_t top_b = tower.tops[b];
    const std::int32_t top_c = tower.tops[c];
    const std::uint32_t rank_a = top_rank(tower, a, top_a);
    const std::uint32_t rank_b = top_rank(tower, b, top_b);
    if (rank_b > rank_a) return move_top(tower, a, top_a, b, top_b, c, top_c, rank_a);
    const std::uint32_t rank_c = top_rank(tower, c, top_c);
    if (rank_c > rank_a) return move_top(tower, a, top_a, c, top_c, b, top_b, rank_a);
    if (rank_c > rank_b) return move_top(tower, b, top_b, c, top_c, a, top_a, rank_b);
    if (rank_a > rank_b) return move_top(tower, b, top_b, a, top_a, c, top_c, rank_b);
    if (rank_a > rank_c) return move_top(tower, c, top_c, a, top_a, b, top_b, rank_c);
    // Disk 1 always has a move, so in a tower with disks this last one is
    // all that is left.
    move_top(tower, c, top_c, b, top_b, a, top_a, rank_c);
}

}  // namespace tower_detail

inline void tower_init(TowerState& tower, std::int32_t disks, std::int32_t capacity) {
    const std::int32_t slots = std::clamp(capacity, std::int32_t{0}, tower_max_capacity);
    const std::int32_t count = std::clamp(disks, std::int32_t{0}, slots);
    // By index, not through references or pointers: a tower whose address
    // is never taken can have its tops, steps and start kept in registers
    // by the compiler (GCC's scalar replacement), the pegs alone in memory.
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

inline void tower_step(TowerState& tower) {
    using namespace tower_detail;
    if (tower.disks == 0) return;  // no disk, no move
    // One copy of the search for each start peg: see step_from.
    switch (tower.start) {
        case 0: return step_from<0>(tower);
        case 1: return step_from<1>(tower);
        default: return step_from<2>(tower);
    }
}

inline bool tower_done(const TowerState& tower) {
    const std::int32_t full = tower.disks - 1;
    return tower.tops[1] == full || tower.tops[2] == full;
}
