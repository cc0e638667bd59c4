#include "towertime/towertime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "tests/text.h"

namespace {

std::string read_expected(const std::string& name) { return file_text(std::string(TOWERTIME_TESTDATA) + "/" + name); }

// The clock the benchmark reads twice: at the start and at the end of the solve.
std::int32_t clock_readings[2];
int clock_reads;
std::int32_t scripted_clock() { return clock_readings[clock_reads++ % 2]; }

struct Span {
    const char* name;
    std::int32_t t0, t1;
    double seconds;  // the span's milliseconds times the double nearest 0.001, worked out once
    const char* expected_file;
};

std::ostream& operator<<(std::ostream& out, const Span& span) { return out << span.t0 << " to " << span.t1; }

class WholeRun : public ::testing::TestWithParam<Span> {};

TEST_P(WholeRun, PrintsEveryLineAsExpected) {
    const Span& span = GetParam();
    clock_readings[0] = span.t0;
    clock_readings[1] = span.t1;
    clock_reads = 0;
    double seconds = 0;
    const std::string output = printed([&](std::FILE* out) {
        seconds = run_benchmark(out, scripted_clock);
        print_report(out, seconds);
    });
    EXPECT_EQ(clock_reads, 2);
    EXPECT_EQ(output, read_expected(span.expected_file));
    EXPECT_EQ(seconds, span.seconds);
}

// 9 ms times the double nearest 0.001: one bit above the double nearest
// 0.009, which 9 / 1000 gives.
constexpr double nine_ms = 0x1.26e978d4fdf3cp-7;

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

// Readings as clock_ms makes them from the system time, in 100 ns ticks.
constexpr std::uint64_t start_ticks = 13'000'000'000'000'000;
constexpr std::uint64_t ticks_per_ms = 10'000;
std::int32_t reading_at(std::int64_t ms_from_start) {
    return ticks_to_ms(start_ticks, start_ticks + static_cast<std::uint64_t>(ms_from_start) * ticks_per_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, WholeRun,
    ::testing::Values(Span{"850ms", 1000, 1850, 0x1.b333333333333p-1, "run_850ms.txt"},
                      Span{"9ms", 0, 9, nine_ms, "run_9ms.txt"},
                      Span{"9msAcrossTheClockWrap", int_max - 4, int_min + 4, nine_ms, "run_9ms.txt"},
                      Span{"0ms", 77, 77, 0.0, "run_0ms.txt"},
                      Span{"ClockSetBack600ms", 5000, 4400, -0x1.3333333333333p-1, "run_minus600ms.txt"},
                      // The system time set back during the solve, 1 s below the start.
                      Span{"SystemTimeSetBackBelowTheStart", reading_at(0), reading_at(-1000), -1.0,
                           "run_minus1000ms.txt"},
                      Span{"FirstReadingBeforeTheStart", reading_at(-500), reading_at(500), 1.0, "run_1000ms.txt"}),
    [](const ::testing::TestParamInfo<Span>& info) { return std::string(info.param.name); });

TEST(ElapsedSeconds, MultipliesByOneThousandth) {
    EXPECT_EQ(elapsed_seconds(100, 109), nine_ms);
    EXPECT_NE(elapsed_seconds(100, 109), 0.009);
}

struct Report {
    double seconds;
    const char* expected_file;
};

std::ostream& operator<<(std::ostream& out, const Report& report) { return out << report.seconds << " s"; }

class ReportLines : public ::testing::TestWithParam<Report> {};

// 1 s: exact powers of two in the seconds column (0.250 s for 24 disks,
// 64.000 s = 1.067 m = 0.018 h for 32). 0.84 s: 24 disks take 0.21 s, whose
// minutes print 0.003 because 0.21 times the double nearest 1/60 lies just
// below 0.0035. 10^6 s: numbers past 10^14 widen their fields.
TEST_P(ReportLines, MatchTheExpectedText) {
    const Report& report = GetParam();
    EXPECT_EQ(printed([&](std::FILE* out) { print_report(out, report.seconds); }), read_expected(report.expected_file));
}

INSTANTIATE_TEST_SUITE_P(Durations, ReportLines,
                         ::testing::Values(Report{1.0, "report_1s.txt"}, Report{0.84, "report_840ms.txt"},
                                           Report{1e6, "report_1000000s.txt"}));

}  // namespace
