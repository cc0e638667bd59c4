#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "tower/tower.h"
#include "towertime/towertime.h"

double elapsed_seconds(std::int32_t t0, std::int32_t t1) {
    const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(t1) - static_cast<std::uint32_t>(t0));
    return static_cast<double>(elapsed) * 0.001;
}

double run_benchmark(std::FILE* out, ClockFn clock) {
    TowerState tower;
    tower_init(tower, benchmark_disks, benchmark_slots);
    const std::int32_t t0 = clock();
    // A pass: the progress test, tower_step, tower_done. The passes between
    // two progress lines run in an inner loop whose condition is the next
    // pass's progress test and which calls nothing: there the compiler can
    // keep the tower's fields in registers, and write them back only when a
    // line is due.
    bool done = false;
    do {
        print_progress(out, tower.steps);
        do {
            tower_step(tower);
            done = tower_done(tower);
        } while (!done && tower.steps % progress_interval != 0);
    } while (!done);
    print(out, "Ende!\n");
    const std::int32_t t1 = clock();
    const double seconds = elapsed_seconds(t0, t1);
    print_result(out, tower.steps, seconds);
    return seconds;
}

void print_result(std::FILE* out, std::int32_t steps, double seconds) {
    print(out, "Scheiben: %i   steps: %i   Dauer: %lf Sekunden\n", benchmark_disks, steps, seconds);
}
