// The Tower of Hanoi engine: one position of the puzzle and the iterative
// move rule that advances it by one legal move per call.
//
// Pegs are 0, 1 and 2; disks are 1 (smallest) to N (largest). A slot holds a
// disk number or 0 when empty; slot 0 is the bottom of a peg; `tops` holds the
// index of each peg's topmost disk, or -1 for an empty peg.
//
// The rule is written here as it reads, for towerview's moves and for the
// tests. towertime's timed loop, which makes the same moves by the million,
// is solve.h's.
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

namespace tower_detail {

// Whether `target` takes `disk`: it is empty, or its top disk is larger.
inline bool accepts(const TowerState& tower, std::int32_t target, std::int32_t disk) {
    return tower.tops[target] == -1 || tower.pegs[target][tower.tops[target]] > disk;
}

// The top disk of `source` onto `target`: counted, and the peg that took no
// part in the move is the next search's start. The count wraps past 2^31
// instead of being undefined.
inline void move_disk(TowerState& tower, std::int32_t source, std::int32_t target) {
    tower.pegs[target][tower.tops[target] + 1] = tower.pegs[source][tower.tops[source]];
    tower.tops[source] -= 1;
    tower.tops[target] += 1;
    tower.pegs[source][tower.tops[source] + 1] = 0;
    tower.steps = static_cast<std::int32_t>(static_cast<std::uint32_t>(tower.steps) + 1u);
    tower.start = 3 - source - target;
}

}  // namespace tower_detail

// Makes the first legal move that the search meets: the sources are tried
// from `start` on, wrapping from 2 to 0, and each source tries the next peg
// first, the one after it second. From the starting position this is the
// minimal solution; past it the whole tower is carried on to another peg
// every 2^N - 1 calls: to peg 1, 2, 0, 1 ... for an odd number of disks,
// to peg 2, 1, 0, 2 ... for an even one. A tower without disks has no move:
// nothing changes.
inline void tower_step(TowerState& tower) {
    using namespace tower_detail;
    for (std::int32_t i = tower.start; i < tower.start + 3; ++i) {
        const std::int32_t source = i % 3;
        if (tower.tops[source] == -1) continue;
        const std::int32_t disk = tower.pegs[source][tower.tops[source]];
        for (const std::int32_t target : {(source + 1) % 3, (source + 2) % 3}) {
            if (accepts(tower, target, disk)) {
                move_disk(tower, source, target);
                return;
            }
        }
    }
}

// True when all disks stand on peg 1 or on peg 2.
inline bool tower_done(const TowerState& tower) {
    return tower.tops[1] == tower.disks - 1 || tower.tops[2] == tower.disks - 1;
}
