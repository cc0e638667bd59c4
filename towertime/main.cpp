#include <cstdio>

#include "console/console.h"
#include "towertime/towertime.h"

int main() {
    // From the start, so that keys typed during the solve wait for the end
    // without being echoed into the progress lines.
    hold_keys();
    const double seconds = run_benchmark(stdout, clock_ms);
    print_report(stdout, seconds);
    if (!output_written(stdout)) {
        report_write_error("towertime");
        return 1;
    }
    wait_key();
    return 0;
}
