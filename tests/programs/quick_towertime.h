// The tests' quick towertime (quick_towertime.cpp): towertime on a smaller
// tower, reading its clock from a file the test gives it. The tests that
// include this define TOWERS_TESTDATA as tests/programs/testdata.
#pragma once

#include <cstdint>
#include <string>

#include "tests/text.h"

// The disks it solves: two progress lines and a solve of a few milliseconds.
inline constexpr std::int32_t quick_tower_disks = 20;

// The clock readings that it is given by default: a solve of 850 ms.
inline const std::string quick_clock_readings = "1000\n1850\n";

// What it prints with those readings, byte for byte.
inline std::string expected_quick_towertime_output() {
    return file_text(std::string(TOWERS_TESTDATA) + "/quick_towertime_850ms.txt");
}
