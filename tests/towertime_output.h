// What towertime prints, for the tests that run it whole.
#pragma once

#include <cstdio>
#include <string>

#include "tests/text.h"
#include "towertime/towertime.h"

inline std::string report_text(double seconds) {
    return printed([&](std::FILE* out) { print_report(out, seconds); });
}

// What towertime must print in all, given the time that its result line
// shows: everything else is fixed to the byte.
inline std::string expected_towertime_output(const std::string& output) {
    const std::string label = "Scheiben: 26   steps: 67108863   Dauer: ";
    const std::size_t at = output.find(label);
    int whole = -1;
    int thousandths = -1;
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at + label.size(), "%d.%3d000 Sekunden", &whole, &thousandths) != 2) {
        return "(no result line)";
    }
    const double seconds = static_cast<double>(whole * 1000 + thousandths) * 0.001;
    std::string expected;
    for (int k = 0; k < 68; ++k) expected += "steps: " + std::to_string(k * 1000000) + "\n";
    char result[100];
    std::snprintf(result, sizeof result, "%s%lf Sekunden\n", label.c_str(), seconds);
    return expected + "Ende!\n" + result + report_text(seconds);
}
