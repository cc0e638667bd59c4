// ns per move of the engine's tower_step against the line-by-line rule, and
// whole 26-disk solves: towertime's own, the yardstick search,
// the recursion, the line-by-line rule and the closed form.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/solvers.h"
#include "bench/transcription.h"
#include "tower/tower.h"
#include "towertime/towertime.h"

namespace {

// A solve of n disks takes 2^n - 1 moves, so 26 disks give 67,108,863. The shift is done in int,
// which limits the disk count to 30.
constexpr double solve_moves = (1 << benchmark_disks) - 1;

// tower_step and tower_done alone: each iteration solves a 20-disk tower,
// with no progress test and no output.
constexpr std::int32_t step_disks = 20;
constexpr double step_moves = (1 << step_disks) - 1;

// The two functions are template arguments, so each instantiation calls fixed functions rather
// than pointers read at run time.
template <void (*Step)(TowerState&), bool (*Done)(const TowerState&)>
void step_benchmark(benchmark::State& state) {
    TowerState tower;
    for (auto _ : state) {
        // The last iteration left a solved tower, so each one sets up afresh; that cost is timed
        // too, but spread over 1,048,575 moves.
        tower_init(tower, step_disks, benchmark_slots);
        do {
            Step(tower);
        } while (!Done(tower));
        // Makes the result count as used, so that the compiler cannot drop the solve.
        benchmark::DoNotOptimize(tower.steps);
    }
    // The rate is moves per second, and kInvert turns it into seconds per move: 100 iterations in
    // 0.21 s give about 2e-9. The value is therefore in seconds despite its name.
    state.counters["ns_per_move"] = benchmark::Counter(static_cast<double>(state.iterations()) * step_moves,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void engine_step(TowerState& tower) { tower_step(tower); }
bool engine_done(const TowerState& tower) { return tower_done(tower); }

// A clock that stands still, for run_benchmark's clock parameter; the library does the timing
// here.
std::int32_t no_clock() { return 0; }

// Progress lines go where towertime's go when redirected: nowhere that costs.
std::FILE* discard() {
    // Opened on the first call and shared by all solves after it, so the opening is not paid for
    // in each iteration.
    static std::FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

// Each iteration is one whole solve, tower setup and progress output included. `solve` must itself
// keep its result alive, as the lambdas below do with DoNotOptimize.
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
void yardstick_solve(benchmark::State& state) {
    solve_benchmark(state, [] { benchmark::DoNotOptimize(solve_yardstick(discard()).steps); });
}
void recursive_solve(benchmark::State& state) {
    solve_benchmark(state, [] { benchmark::DoNotOptimize(solve_recursive(discard()).steps); });
}
void closed_form_solve(benchmark::State& state) {
    solve_benchmark(state, [] { benchmark::DoNotOptimize(solve_closed_form(discard()).steps); });
}

}  // namespace

BENCHMARK(step_benchmark<engine_step, engine_done>)->Name("step/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(step_benchmark<transcribed_step, transcribed_done>)->Name("step/transcribed")->Unit(benchmark::kMillisecond);
// The median over the five repetitions is what RatioReporter collects, and main looks this name
// up, so the two strings must stay the same.
BENCHMARK(towertime_solve)
    ->Name("solve/towertime")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(transcribed_solve)
    ->Name("solve/transcribed")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(yardstick_solve)
    ->Name("solve/yardstick")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(recursive_solve)
    ->Name("solve/recursive")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(closed_form_solve)
    ->Name("solve/closed_form")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

namespace {

// The console report, plus the median ns per move of each whole solve, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                // `at` throws if the counter is missing, so every benchmark run with repetitions
                // has to set ns_per_move.
                medians[run.run_name.function_name] = run.counters.at("ns_per_move").value * 1e9;  // seconds per move
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto towertime = reporter.medians.find("solve/towertime");
    // A filter on the command line can leave towertime's solve out, and then there is nothing to
    // compare with.
    if (towertime == reporter.medians.end()) return 0;
    std::printf("\nmedian ns per move of whole solves, and towertime's ratio to each:\n");
    for (const auto& [name, ns] : reporter.medians) {
        // Below 1 towertime is the faster: 1.5 ns against 3.0 ns prints 0.50. Its own row shows
        // 1.00.
        std::printf("  %-20s %6.2f ns  %5.2f\n", name.c_str(), ns, towertime->second / ns);
    }
    return 0;
}
