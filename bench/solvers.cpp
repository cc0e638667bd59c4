#include "bench/solvers.h"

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

using Pegs = std::int32_t[3][tower_max_capacity];

// Disk d ranks d - 1, an empty peg (its slot 63 holds 0) above every disk.
std::uint32_t rank_of(const Pegs& pegs, std::uint32_t peg, std::int32_t top) {
    return static_cast<std::uint32_t>(pegs[peg][static_cast<std::uint32_t>(top) & 63u]) - 1u;
}

// Moves the disk ranked `rank` from `source` (top `from`) onto `target`
// (top `onto`), and counts the two tops on. The pegs are constants, so that
// each move of a search is code of its own. Like the rest of this search,
// it is the engine's written out again, not called: a yardstick that stays
// as it is whatever becomes of the engine's code.
template <std::uint32_t source, std::uint32_t target>
void shift(Pegs& pegs, std::int32_t& from, std::int32_t& onto, std::uint32_t rank) {
    pegs[target][static_cast<std::uint32_t>(onto + 1)] = static_cast<std::int32_t>(rank + 1u);
    pegs[source][static_cast<std::uint32_t>(from)] = 0;
    --from;
    ++onto;
}

// One move from start peg a, the tops of a, b and c given in that order;
// returns the next start peg. Each top is a variable of the caller's, read
// at the start and written at the end, the same on every path.
template <std::uint32_t a>
std::uint32_t specialised_step(Pegs& pegs, std::int32_t& top_a, std::int32_t& top_b, std::int32_t& top_c) {
    constexpr std::uint32_t b = (a + 1) % 3;
    constexpr std::uint32_t c = (a + 2) % 3;
    std::int32_t ta = top_a;
    std::int32_t tb = top_b;
    std::int32_t tc = top_c;
    std::uint32_t next = a;
    const std::uint32_t rank_a = rank_of(pegs, a, ta);
    const std::uint32_t rank_b = rank_of(pegs, b, tb);
    if (rank_b > rank_a) {
        shift<a, b>(pegs, ta, tb, rank_a), next = c;
    } else if (const std::uint32_t rank_c = rank_of(pegs, c, tc); rank_c > rank_a) {
        shift<a, c>(pegs, ta, tc, rank_a), next = b;
    } else if (rank_c > rank_b) {
        shift<b, c>(pegs, tb, tc, rank_b);
    } else if (rank_a > rank_b) {
        shift<b, a>(pegs, tb, ta, rank_b), next = c;
    } else if (rank_a > rank_c) {
        shift<c, a>(pegs, tc, ta, rank_c), next = b;
    } else {
        shift<c, b>(pegs, tc, tb, rank_c);
    }
    top_a = ta;
    top_b = tb;
    top_c = tc;
    return next;
}

}  // namespace

TowerState solve_specialised(std::FILE* out) {
    TowerState tower;
    tower_init(tower, benchmark_disks, benchmark_slots);
    const std::int32_t full = tower.disks - 1;
    std::int32_t top_0 = tower.tops[0];
    std::int32_t top_1 = tower.tops[1];
    std::int32_t top_2 = tower.tops[2];
    std::uint32_t steps = 0;
    std::uint32_t start = 0;
    bool done = false;
    do {
        print_progress(out, static_cast<std::int32_t>(steps));
        do {
            switch (start) {
                case 0: start = specialised_step<0>(tower.pegs, top_0, top_1, top_2); break;
                case 1: start = specialised_step<1>(tower.pegs, top_1, top_2, top_0); break;
                default: start = specialised_step<2>(tower.pegs, top_2, top_0, top_1); break;
            }
            ++steps;
            done = top_1 == full || top_2 == full;
        } while (!done && steps % progress_interval != 0);
    } while (!done);
    tower.tops[0] = top_0;
    tower.tops[1] = top_1;
    tower.tops[2] = top_2;
    tower.steps = static_cast<std::int32_t>(steps);
    tower.start = static_cast<std::int32_t>(start);
    return tower;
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
