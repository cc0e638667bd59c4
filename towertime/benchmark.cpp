#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "tower/tower.h"
#include "towertime/towertime.h"

double elapsed_seconds(std::int32_t t0, std::int32_t t1) {
    // Unsigned subtraction wraps: from 2147483647 to -2147483648 gives 1, without signed overflow.
    const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(t1) - static_cast<std::uint32_t>(t0));
    return static_cast<double>(elapsed) * 0.001;
}

double run_benchmark(std::FILE* out, ClockFn clock, std::int32_t disks) {
    TowerState tower;
    tower_init(tower, disks, benchmark_slots);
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
    print_result(out, disks, tower.steps, seconds);
    return seconds;
}

void print_result(std::FILE* out, std::int32_t disks, std::int32_t steps, double seconds) {
    print(out, "Scheiben: %i   steps: %i   Dauer: %lf Sekunden\n", disks, steps, seconds);
}

int run_towertime(std::int32_t disks) {
    // From the start, so that keys typed during the solve wait for the end
    // without being echoed into the progress lines.
    hold_keys();
    const double seconds = run_benchmark(stdout, clock_ms, disks);
    print_report(stdout, seconds);
    if (!output_written(stdout)) {
        report_write_error("towertime");
        return 1;
    }
    wait_key();
    return 0;
}
