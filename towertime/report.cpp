#include <cmath>
#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "towertime/towertime.h"

namespace {

constexpr std::int32_t report_rows[] = {8, 16, 24, 32, 48, 56, 64};

// A year of 365.24 days. Each factor is the reciprocal of its unit's length,
// rounded once to double; the report multiplies by it rather than dividing.
constexpr double per_minute = 1.0 / 60.0;
constexpr double per_hour = 1.0 / 3600.0;
constexpr double per_day = 1.0 / 86400.0;
constexpr double per_year = 1.0 / 31556736.0;
constexpr double per_thousand_years = 1.0 / 31556736000.0;

// The time grows with 2^n for n disks, so the estimate is the measured time
// scaled by an exact power of two: no rounding at all.
double estimate(double seconds, std::int32_t disks) { return std::ldexp(seconds, disks - benchmark_disks); }

}  // namespace

void print_report(std::FILE* out, double seconds) {
    for (const std::int32_t disks : report_rows) {
        const double t = estimate(seconds, disks);
        print(out, "Dauer %2i Sch.: %18.3lfs - %18.3lfm %18.3lfh\n", disks, t, t * per_minute, t * per_hour);
    }
    print(out, "\n");
    for (const std::int32_t disks : report_rows) {
        const double t = estimate(seconds, disks);
        print(out, "Dauer %2i Sch.: %18.3lfd - %18.3lfy %18.3lfyk\n", disks, t * per_day, t * per_year,
              t * per_thousand_years);
    }
}
