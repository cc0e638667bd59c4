#include <cstdio>

#include "console/console.h"
#include "towertime/towertime.h"

int main() {
    show_output_immediately();
    const double seconds = run_benchmark(stdout, clock_ms);
    print_report(stdout, seconds);
    // Everything is out before the wait, also when the output goes to a pipe.
    std::fflush(stdout);
    wait_key();
    return 0;
}
