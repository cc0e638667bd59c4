/*
 * Turns two clock readings into seconds and prints a solve's result line.
 */
#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "towertime/towertime.h"

double elapsed_seconds(std::int32_t t0, std::int32_t t1) {
    // Signed subtraction could overflow where the clock wraps; casting back keeps a backward step
    // negative: 5000 to 4400 gives -600.
    const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(t1) - static_cast<std::uint32_t>(t0));
    return static_cast<double>(elapsed) * 0.001;
}

void print_result(std::FILE* out, std::int32_t disks, std::int32_t steps, double seconds) {
    print(out, "Scheiben: %i   steps: %i   Dauer: %lf Sekunden\n", disks, steps, seconds);
}
