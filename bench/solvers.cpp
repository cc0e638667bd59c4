#include "bench/solvers.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "bench/transcription.h"
#include "towertime/towertime.h"

namespace {

// A move between two given pegs, as the rule would make it: the recursion's
// and the closed form's. Out of the timed engine's way, so plain.
void move_disk(TowerState& tower, std::int32_t source, std::int32_t target) {
    const std::int32_t disk = tower.pegs[source][tower.tops[source]];
    tower.pegs[source][tower.tops[source]--] = 0;
    tower.pegs[target][++tower.tops[target]] = disk;
    tower.steps = static_cast<std::int32_t>(static_cast<std::uint32_t>(tower.steps) + 1u);
    tower.start = 3 - source - target;
}

void move_recursively(TowerState& tower, std::FILE* out, std::int32_t disks, std::int32_t from, std::int32_t to) {
    if (disks == 0) return;
    const std::int32_t via = 3 - from - to;
    move_recursively(tower, out, disks - 1, from, via);
    print_progress(out, tower.steps);
    move_disk(tower, from, to);
    move_recursively(tower, out, disks - 1, via, to);
}

// The yardstick's pegs: a peg is its slots, slot 0 a floor larger than any
// disk, and its height, the number of disks on it, which is the index of its
// top disk (or of the floor). The floor makes an empty peg accept every disk
// and refuses it as a source, with no test of its own.
using Peg = std::int32_t[benchmark_slots + 1];
constexpr std::int32_t floor_size = INT32_MAX;

// The rule's move: the disk onto the slot above the target's top, the two
// heights counted, the slot it left cleared.
inline void move(Peg& source, std::size_t& source_height, Peg& target, std::size_t& target_height) {
    target[target_height + 1] = source[source_height];
    source[source_height] = 0;
    --source_height;
    ++target_height;
}

// The yardstick's pegs as the tower they stand for.
TowerState solved(const Peg (&pegs)[3], const std::size_t (&heights)[3], std::uint32_t steps, std::int32_t start) {
    TowerState tower;
    tower_init(tower, benchmark_disks, benchmark_slots);
    for (std::size_t peg = 0; peg < 3; ++peg) {
        for (std::size_t slot = 0; slot < benchmark_slots; ++slot) tower.pegs[peg][slot] = pegs[peg][slot + 1];
        tower.tops[peg] = static_cast<std::int32_t>(heights[peg]) - 1;
    }
    tower.steps = static_cast<std::int32_t>(steps);
    tower.start = start;
    return tower;
}

}  // namespace

// Written from the rule alone: a pass for each start peg, each with its
// pegs as constants, and every move jumping straight to the pass of the
// start it leaves behind. The pass's order and its tests are the rule's:
// the remainder test, the search (sources from the start peg on, each
// trying the next peg first), the move, the done test of both pegs.
TowerState solve_yardstick(std::FILE* out) {
    constexpr std::size_t disks = benchmark_disks;
    Peg pegs[3] = {};
    for (Peg& peg : pegs) peg[0] = floor_size;
    for (std::size_t slot = 1; slot <= disks; ++slot) pegs[0][slot] = static_cast<std::int32_t>(disks + 1 - slot);
    std::size_t h0 = disks;
    std::size_t h1 = 0;
    std::size_t h2 = 0;
    std::uint32_t steps = 0;
    goto pass_from_0;

moved_leaving_0:
    ++steps;
    // cppcheck follows the first goto alone, with the starting heights, and
    // takes h1 and h2 for equal here.
    // cppcheck-suppress knownConditionTrueFalse
    if (h1 == disks || h2 == disks) [[unlikely]]
        return solved(pegs, {h0, h1, h2}, steps, 0);
pass_from_0:
    if (steps % progress_interval == 0) [[unlikely]]
        print_progress_line(out, static_cast<std::int32_t>(steps));
    {
        const std::int32_t d0 = pegs[0][h0];
        const std::int32_t d1 = pegs[1][h1];
        if (d0 < d1) {
            move(pegs[0], h0, pegs[1], h1);
            goto moved_leaving_2;
        }
        const std::int32_t d2 = pegs[2][h2];
        if (d0 < d2) {
            move(pegs[0], h0, pegs[2], h2);
            goto moved_leaving_1;
        }
        if (d1 < d2) {
            move(pegs[1], h1, pegs[2], h2);
            goto moved_leaving_0;
        }
        if (d1 < d0) {
            move(pegs[1], h1, pegs[0], h0);
            goto moved_leaving_2;
        }
        if (d2 < d0) {
            move(pegs[2], h2, pegs[0], h0);
            goto moved_leaving_1;
        }
        move(pegs[2], h2, pegs[1], h1);
        goto moved_leaving_0;
    }

moved_leaving_1:
    ++steps;
    if (h1 == disks || h2 == disks) [[unlikely]]
        return solved(pegs, {h0, h1, h2}, steps, 1);
    if (steps % progress_interval == 0) [[unlikely]]
        print_progress_line(out, static_cast<std::int32_t>(steps));
    {
        const std::int32_t d1 = pegs[1][h1];
        const std::int32_t d2 = pegs[2][h2];
        if (d1 < d2) {
            move(pegs[1], h1, pegs[2], h2);
            goto moved_leaving_0;
        }
        const std::int32_t d0 = pegs[0][h0];
        if (d1 < d0) {
            move(pegs[1], h1, pegs[0], h0);
            goto moved_leaving_2;
        }
        if (d2 < d0) {
            move(pegs[2], h2, pegs[0], h0);
            goto moved_leaving_1;
        }
        if (d2 < d1) {
            move(pegs[2], h2, pegs[1], h1);
            goto moved_leaving_0;
        }
        if (d0 < d1) {
            move(pegs[0], h0, pegs[1], h1);
            goto moved_leaving_2;
        }
        move(pegs[0], h0, pegs[2], h2);
        goto moved_leaving_1;
    }

moved_leaving_2:
    ++steps;
    if (h1 == disks || h2 == disks) [[unlikely]]
        return solved(pegs, {h0, h1, h2}, steps, 2);
    if (steps % progress_interval == 0) [[unlikely]]
        print_progress_line(out, static_cast<std::int32_t>(steps));
    {
        const std::int32_t d2 = pegs[2][h2];
        const std::int32_t d0 = pegs[0][h0];
        if (d2 < d0) {
            move(pegs[2], h2, pegs[0], h0);
            goto moved_leaving_1;
        }
        const std::int32_t d1 = pegs[1][h1];
        if (d2 < d1) {
            move(pegs[2], h2, pegs[1], h1);
            goto moved_leaving_0;
        }
        if (d0 < d1) {
            move(pegs[0], h0, pegs[1], h1);
            goto moved_leaving_2;
        }
        if (d0 < d2) {
            move(pegs[0], h0, pegs[2], h2);
            goto moved_leaving_1;
        }
        if (d1 < d2) {
            move(pegs[1], h1, pegs[2], h2);
            goto moved_leaving_0;
        }
        move(pegs[1], h1, pegs[0], h0);
        goto moved_leaving_2;
    }
}

TowerState solve_transcribed(std::FILE* out) {
    TowerState tower;
    tower_init(tower, benchmark_disks, benchmark_slots);
    do {
        print_progress(out, tower.steps);
        transcribed_step(tower);
    } while (!transcribed_done(tower));
    return tower;
}

TowerState solve_recursive(std::FILE* out) {
    TowerState tower;
    tower_init(tower, benchmark_disks, benchmark_slots);
    move_recursively(tower, out, benchmark_disks, 0, 2);
    return tower;
}

TowerState solve_closed_form(std::FILE* out) {
    TowerState tower;
    tower_init(tower, benchmark_disks, benchmark_slots);
    const std::uint32_t moves = (1u << benchmark_disks) - 1;
    for (std::uint32_t m = 1; m <= moves; ++m) {
        print_progress(out, tower.steps);
        move_disk(tower, static_cast<std::int32_t>((m & (m - 1)) % 3),
                  static_cast<std::int32_t>(((m | (m - 1)) + 1) % 3));
    }
    return tower;
}
