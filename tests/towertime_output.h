// What towertime prints, for the tests that run it whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/text.h"
#include "towertime/towertime.h"

// The tests' quick towertime (quick_towertime.cpp) solves this many disks:
// two progress lines and a solve of a few milliseconds.
inline constexpr std::int32_t quick_tower_disks = 20;

inline std::string report_text(double seconds) {
    return printed([&](std::FILE* out) { print_report(out, seconds); });
}

// What towertime must print in all on a tower of `disks`, given the time
// that its result line shows: everything else is fixed to the byte.
inline std::string expected_towertime_output(const std::string& output, std::int32_t disks = benchmark_disks) {
    const std::int32_t moves = static_cast<std::int32_t>((std::uint32_t{1} << disks) - 1);
    const std::string label =
        "Scheiben: " + std::to_string(disks) + "   steps: " + std::to_string(moves) + "   Dauer: ";
    const std::size_t at = output.find(label);
    int whole = -1;
    int thousandths = -1;
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at + label.size(), "%d.%3d000 Sekunden", &whole, &thousandths) != 2) {
        return "(no result line)";
    }
    const double seconds = static_cast<double>(whole * 1000 + thousandths) * 0.001;
    std::string expected;
    // A progress line before each move that starts at a multiple of the interval.
    for (std::int32_t steps = 0; steps < moves; steps += progress_interval)
        expected += "steps: " + std::to_string(steps) + "\n";
    char result[100];
    std::snprintf(result, sizeof result, "%s%lf Sekunden\n", label.c_str(), seconds);
    return expected + "Ende!\n" + result + report_text(seconds);
}
