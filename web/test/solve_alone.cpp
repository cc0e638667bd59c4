// For make bench: towertime's solve alone, with nothing around it. The
// warm-up and the timed solve of towertime, the same stretches with the
// same clock readings around them, but a progress test that prints
// nothing; then the result line alone, whose seconds the speed page reads.
// Beside towertime in the page's worker, it tells the browser's code for
// the solve from what the program adds to it.
#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "towertime/towertime.h"

int main() {
    warm_up<benchmark_disks>();
    TowerState tower;
    tower_init(tower, benchmark_disks, benchmark_slots);
    const std::int32_t t0 = clock_ms();
    tower_solve<progress_interval, benchmark_disks>(tower, [](std::int32_t) { return true; });
    const std::int32_t t1 = clock_ms();
    print_result(stdout, benchmark_disks, tower.steps, elapsed_seconds(t0, t1));
    return 0;
}
