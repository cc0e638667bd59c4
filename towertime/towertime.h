// towertime: times the solve of a tower of benchmark_disks disks and
// estimates from it how long towers of 8 to 64 disks would take.
#pragma once

#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "tower/solve.h"

inline constexpr std::int32_t benchmark_disks = 26;
inline constexpr std::int32_t benchmark_slots = 64;
inline constexpr std::int32_t progress_interval = 1000000;

// The progress line, printed before each pass whose `steps` is a multiple
// of progress_interval.
inline void print_progress_line(std::FILE* out, std::int32_t steps) { print(out, "steps: %i\n", steps); }

// A pass's progress test and line, for a loop that makes its own passes
// (the peers that bench/ compares towertime with).
inline void print_progress(std::FILE* out, std::int32_t steps) {
    if (steps % progress_interval == 0) print_progress_line(out, steps);
}

// The result line: disk count, moves and seconds.
void print_result(std::FILE* out, std::int32_t disks, std::int32_t steps, double seconds);

// Seconds from two clock_ms readings: the difference taken with 32-bit
// wrap-around, times 0.001 (not divided by 1000, which can differ in the last bit).
double elapsed_seconds(std::int32_t t0, std::int32_t t1);

// Prints the fifteen lines of estimates for 8 to 64 disks from the seconds a
// tower of benchmark_disks disks took: seconds, minutes and hours, an empty
// line, then days, years and thousands of years.
void print_report(std::FILE* out, double seconds);

// The progress lines of a solve, to `out`: the solve goes on after each.
struct ProgressLines {
    std::FILE* out;
    bool operator()(std::int32_t steps) const {
        print_progress_line(out, steps);
        return true;
    }
};

// Moves of the warm-up: the timed tower's first stretches, up to this
// multiple of progress_interval. Four stretches run the solve from each of
// the three start pegs: two thousandths of a second natively, long enough in
// Chromium and Firefox for their optimised code of the solve to be there
// (WebKit's first run still takes some 1.1 times its later ones).
inline constexpr std::int32_t warm_up_moves = 4000000;
static_assert(warm_up_moves % progress_interval == 0, "the warm-up ends where a stretch ends");

// The warm-up: the tower of `disks` disks solved silently as far as
// warm_up_moves, by the code of its timed solve.
template <std::int32_t disks>
void warm_up() {
    TowerState tower;
    tower_init(tower, disks, benchmark_slots);
    tower_solve<progress_interval, disks>(tower, [](std::int32_t steps) { return steps < warm_up_moves; });
}

// Solves the tower, printing a progress line every progress_interval moves,
// "Ende!" and the result line, and times it with `clock`. Returns the seconds shown.
// The disk count is a constant of the program, so that the timed loop is
// compiled for it: towertime's own is benchmark_disks, and the tests' quick
// towertime has fewer.
//
// Before the clock starts, the warm-up: a browser compiles the solve first
// with its quick compiler and switches to its optimised code as the solve
// goes on (solve_stretch, tower/solve.h), so that in Chromium and Firefox
// the time measured is that of the optimised code from the first move.
template <std::int32_t disks = benchmark_disks>
double run_benchmark(std::FILE* out, ClockFn clock) {
    warm_up<disks>();
    TowerState tower;
    tower_init(tower, disks, benchmark_slots);
    const std::int32_t t0 = clock();
    // The passes of the progress test, tower_step and tower_done, as the
    // timed loop makes them, which calls back for each progress line.
    tower_solve<progress_interval, disks>(tower, ProgressLines{out});
    print(out, "Ende!\n");
    const std::int32_t t1 = clock();
    const double seconds = elapsed_seconds(t0, t1);
    print_result(out, disks, tower.steps, seconds);
    return seconds;
}

// The whole program: holds keys, solves and reports, closes its output,
// then waits for a key; returns the exit status. The clock is clock_ms;
// the tests' quick towertime drives its own.
template <std::int32_t disks = benchmark_disks>
int run_towertime(ClockFn clock = clock_ms) {
    // From the start, so that keys typed during the solve wait for the end
    // without being echoed into the progress lines.
    hold_keys();
    const double seconds = run_benchmark<disks>(stdout, clock);
    print_report(stdout, seconds);
    // Before the wait: a program reading the output (`towertime | less`)
    // has all of it, and its end, while the key is still to come.
    if (!close_output(stdout)) {
        report_write_error("towertime");
        return 1;
    }
    wait_key();
    return 0;
}
