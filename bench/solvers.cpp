#include "bench/solvers.h"

#include <cstdint>

#include "bench/transcription.h"
#include "towertime/towertime.h"

namespace {

// The engine's own move, with what the search would have read.
void move_disk(TowerState& tower, std::int32_t source, std::int32_t target) {
    const std::int32_t from = tower.tops[source];
    tower_detail::move_top(tower, static_cast<tower_detail::Peg>(source), from, static_cast<tower_detail::Peg>(target),
                           tower.tops[target], static_cast<std::uint32_t>(tower.pegs[source][from]) - 1u);
}

void move_recursively(TowerState& tower, std::FILE* out, std::int32_t disks, std::int32_t from, std::int32_t to) {
    if (disks == 0) return;
    const std::int32_t via = 3 - from - to;
    move_recursively(tower, out, disks - 1, from, via);
    print_progress(out, tower.steps);
    move_disk(tower, from, to);
    move_recursively(tower, out, disks - 1, via, to);
}

}  // namespace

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
