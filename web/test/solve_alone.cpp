// For make bench: towertime's solve alone, with nothing around it. The
// warm-up and the timed solve of towertime, the same stretches with the
// same clock readings around them, but a progress test that prints
// nothing; then the end of towertime's output ("Ende!", the result line and
// the report), whose seconds the speed page reads as it reads towertime's.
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
    const double seconds = elapsed_seconds(t0, t1);
    print(stdout, "Ende!\n");
    print_result(stdout, benchmark_disks, tower.steps, seconds);
    print_report(stdout, seconds);
    return 0;
}
