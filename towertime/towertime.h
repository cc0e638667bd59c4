// towertime: times the solve of a 26-disk tower and estimates from it how
// long towers of 8 to 64 disks would take.
#pragma once

#include <cstdint>
#include <cstdio>

#include "console/console.h"

inline constexpr std::int32_t benchmark_disks = 26;
inline constexpr std::int32_t benchmark_slots = 64;
inline constexpr std::int32_t progress_interval = 1000000;

// The progress line, printed when `steps` is a multiple of progress_interval.
// Inline: the timed loop calls it once per progress_interval moves, and
// tests the same condition itself on every move.
inline void print_progress(std::FILE* out, std::int32_t steps) {
    if (steps % progress_interval == 0) print(out, "steps: %i\n", steps);
}

// The result line: disk count, moves and seconds.
void print_result(std::FILE* out, std::int32_t disks, std::int32_t steps, double seconds);

// Seconds from two clock_ms readings: the difference taken with 32-bit
// wrap-around, times 0.001 (not divided by 1000, which can differ in the last bit).
double elapsed_seconds(std::int32_t t0, std::int32_t t1);

// Solves the tower, printing a progress line every 1000000 moves, "Ende!"
// and the result line, and times it with `clock`. Returns the seconds shown.
// The benchmark's tower has benchmark_disks; tests may pass fewer.
double run_benchmark(std::FILE* out, ClockFn clock, std::int32_t disks = benchmark_disks);

// The whole program: holds keys, solves a tower of `disks`, reports and
// waits for a key; returns the exit status. towertime's own main passes
// benchmark_disks; the tests' quick towertime passes fewer.
int run_towertime(std::int32_t disks);

// Prints the fifteen lines of estimates for 8 to 64 disks from the seconds a
// 26-disk tower took: seconds, minutes and hours, an empty line, then days,
// years and thousands of years.
void print_report(std::FILE* out, double seconds);
