// towertime's run and output on another solver, chosen when it is built
// (TOWERS_PEER): the programs bench/compare.sh runs beside towertime.
#include <cstdint>
#include <cstdio>

#include "bench/solvers.h"
#include "console/console.h"
#include "towertime/towertime.h"

int main() {
    const std::int32_t t0 = clock_ms();
    const TowerState tower = TOWERS_PEER(stdout);
    print(stdout, "Ende!\n");
    const std::int32_t t1 = clock_ms();
    const double seconds = elapsed_seconds(t0, t1);
    print_result(stdout, benchmark_disks, tower.steps, seconds);
    print_report(stdout, seconds);
    return 0;
}
