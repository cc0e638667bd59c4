#include "bench/solvers.h"

#include <cstdint>

#include "bench/transcription.h"
#include "towertime/towertime.h"

namespace {

// The engine's own move, with what the search would have read.
void move_disk(TowerState& tower, std::int32_t source, std::int32_t target) {
    using tower_detail::Peg;
    const std::int32_t from = tower.tops[source];
    const std::int32_t other = 3 - source - target;
    tower_detail::move_top(tower, static_cast<Peg>(source), from, static_cast<Peg>(target), tower.tops[target],
                           static_cast<Peg>(other), tower.tops[other],
                           static_cast<std::uint32_t>(tower.pegs[source][from]) - 1u);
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

void move_between(Pegs& pegs, std::int32_t (&tops)[3], std::uint32_t source, std::uint32_t target, std::uint32_t rank) {
    pegs[target][static_cast<std::uint32_t>(tops[target] + 1)] = static_cast<std::int32_t>(rank + 1u);
    pegs[source][static_cast<std::uint32_t>(tops[source])] = 0;
    --tops[source];
    ++tops[target];
}

// One move from start peg a; returns the next start peg.
template <std::uint32_t a>
std::uint32_t specialised_step(Pegs& pegs, std::int32_t (&tops)[3]) {
    constexpr std::uint32_t b = (a + 1) % 3;
    constexpr std::uint32_t c = (a + 2) % 3;
    const std::uint32_t rank_a = rank_of(pegs, a, tops[a]);
    const std::uint32_t rank_b = rank_of(pegs, b, tops[b]);
    if (rank_b > rank_a) return move_between(pegs, tops, a, b, rank_a), c;
    const std::uint32_t rank_c = rank_of(pegs, c, tops[c]);
    if (rank_c > rank_a) return move_between(pegs, tops, a, c, rank_a), b;
    if (rank_c > rank_b) return move_between(pegs, tops, b, c, rank_b), a;
    if (rank_a > rank_b) return move_between(pegs, tops, b, a, rank_b), c;
    if (rank_a > rank_c) return move_between(pegs, tops, c, a, rank_c), b;
    return move_between(pegs, tops, c, b, rank_c), a;
}

}  // namespace

TowerState solve_specialised(std::FILE* out) {
    TowerState tower;
    tower_init(tower, benchmark_disks, benchmark_slots);
    const std::int32_t full = tower.disks - 1;
    std::int32_t tops[3] = {tower.tops[0], tower.tops[1], tower.tops[2]};
    std::int32_t steps = 0;
    std::uint32_t start = 0;
    do {
        print_progress(out, steps);
        switch (start) {
            case 0: start = specialised_step<0>(tower.pegs, tops); break;
            case 1: start = specialised_step<1>(tower.pegs, tops); break;
            default: start = specialised_step<2>(tower.pegs, tops); break;
        }
        ++steps;
    } while (tops[1] != full && tops[2] != full);
    for (int peg = 0; peg < 3; ++peg) tower.tops[peg] = tops[peg];
    tower.steps = steps;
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
