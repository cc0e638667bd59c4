// ns per move of the engine's tower_step against the line-by-line rule, and
// whole 26-disk solves: towertime's own, the line-by-line rule, the
// recursion and the closed form.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/solvers.h"
#include "bench/transcription.h"
#include "tower/tower.h"
#include "towertime/towertime.h"

namespace {

constexpr double solve_moves = (1 << benchmark_disks) - 1;

template <void (*Step)(TowerState&), bool (*Done)(const TowerState&)>
void step_benchmark(benchmark::State& state) {
    TowerState tower;
    tower_init(tower, benchmark_disks, benchmark_slots);
    for (auto _ : state) {
        Step(tower);
        if (Done(tower)) tower_init(tower, benchmark_disks, benchmark_slots);
        benchmark::DoNotOptimize(tower.steps);
    }
    state.counters["ns_per_move"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void engine_step(TowerState& tower) { tower_step(tower); }
bool engine_done(const TowerState& tower) { return tower_done(tower); }

std::int32_t no_clock() { return 0; }

// Progress lines go where towertime's go when redirected: nowhere that costs.
std::FILE* discard() {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

template <typename Solve>
void solve_benchmark(benchmark::State& state, Solve solve) {
    for (auto _ : state) solve();
    state.counters["ns_per_move"] = benchmark::Counter(static_cast<double>(state.iterations()) * solve_moves,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void towertime_solve(benchmark::State& state) {
    solve_benchmark(state, [] { benchmark::DoNotOptimize(run_benchmark(discard(), no_clock)); });
}
void transcribed_solve(benchmark::State& state) {
    solve_benchmark(state, [] { benchmark::DoNotOptimize(solve_transcribed(discard()).steps); });
}
void recursive_solve(benchmark::State& state) {
    solve_benchmark(state, [] { benchmark::DoNotOptimize(solve_recursive(discard()).steps); });
}
void closed_form_solve(benchmark::State& state) {
    solve_benchmark(state, [] { benchmark::DoNotOptimize(solve_closed_form(discard()).steps); });
}

}  // namespace

BENCHMARK(step_benchmark<engine_step, engine_done>)->Name("step/engine");
BENCHMARK(step_benchmark<transcribed_step, transcribed_done>)->Name("step/transcribed");
BENCHMARK(towertime_solve)->Name("solve/towertime")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(transcribed_solve)->Name("solve/transcribed")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(recursive_solve)->Name("solve/recursive")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(closed_form_solve)->Name("solve/closed_form")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
