// towertime as a first version would have it, with the line-by-line rule:
// the baseline program that bench/compare.sh runs beside towertime.
#include <cstdint>
#include <cstdio>

#include "bench/solvers.h"
#include "console/console.h"
#include "towertime/towertime.h"

int main() {
    const std::int32_t t0 = clock_ms();
    const TowerState tower = solve_transcribed(stdout);
    print(stdout, "Ende!\n");
    const std::int32_t t1 = clock_ms();
    const double seconds = elapsed_seconds(t0, t1);
    print_result(stdout, tower.steps, seconds);
    print_report(stdout, seconds);
    return 0;
}
