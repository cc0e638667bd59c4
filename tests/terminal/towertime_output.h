// What towertime prints, judged by tests/towertime_output.py, the one checker
// of its output (the tests that include this define TOWERS_TESTS_DIR as
// tests/).
#pragma once

#include <string>

// What is wrong with `output` as the whole output of the full towertime, as
// the program wrote it (LF line ends): empty when nothing is.
std::string towertime_output_fault(const std::string& output);
