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

// The peg `offset` places after `peg`, wrapping from 2 to 0 (offset 0..2).
inline constexpr std::int32_t peg_after[5] = {0, 1, 2, 0, 1};

// A peg's top disk, ranked so that "accepts" is one unsigned comparison:
// disk d ranks d - 1, and an empty peg reads its slot 0, which is always 0
// and wraps to the largest rank. An empty peg therefore accepts every disk
// and, being larger than everything, is never chosen as a source.
inline std::uint32_t top_rank(const TowerState& tower, std::int32_t peg) {
    const std::int32_t top = tower.tops[peg];
    const std::int32_t slot = top < 0 ? 0 : top;
    return static_cast<std::uint32_t>(tower.pegs[peg][slot]) - 1u;
}

inline void move_disk(TowerState& tower, std::int32_t source, std::int32_t target) {
    const std::int32_t from = tower.tops[source];
    const std::int32_t to = tower.tops[target] + 1;
    tower.pegs[target][to] = tower.pegs[source][from];
    tower.pegs[source][from] = 0;
    tower.tops[source] = from - 1;
    tower.tops[target] = to;
    // Unsigned, so that even a counter run past 2^31 wraps instead of being undefined.
    tower.steps = static_cast<std::int32_t>(static_cast<std::uint32_t>(tower.steps) + 1u);
    tower.start = 3 - source - target;
}

}  // namespace tower_detail

inline void tower_init(TowerState& tower, std::int32_t disks, std::int32_t capacity) {
    const std::int32_t slots = capacity < 0 ? 0 : capacity > tower_max_capacity ? tower_max_capacity : capacity;
    const std::int32_t count = disks < 0 ? 0 : disks > slots ? slots : disks;
    for (auto& peg : tower.pegs) {
        for (auto& slot : peg) slot = 0;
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
    // The three pegs in search order, and the rank of each one's top disk.
    const std::int32_t a = tower.start;
    const std::int32_t b = peg_after[a + 1];
    const std::int32_t c = peg_after[a + 2];
    const std::uint32_t ra = top_rank(tower, a);
    const std::uint32_t rb = top_rank(tower, b);
    const std::uint32_t rc = top_rank(tower, c);
    // Source a tries b, then c; source b tries c, then a; source c tries a, then b.
    if (rb > ra) return move_disk(tower, a, b);
    if (rc > ra) return move_disk(tower, a, c);
    if (rc > rb) return move_disk(tower, b, c);
    if (ra > rb) return move_disk(tower, b, a);
    if (ra > rc) return move_disk(tower, c, a);
    if (rb > rc) return move_disk(tower, c, b);
}

inline bool tower_done(const TowerState& tower) {
    const std::int32_t full = tower.disks - 1;
    return tower.tops[1] == full || tower.tops[2] == full;
}
