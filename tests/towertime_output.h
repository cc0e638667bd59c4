// What towertime prints, for the tests that run it whole. The tests that
// include this define TOWERS_TESTDATA as tests/testdata and
// TOWERTIME_TESTDATA as towertime/testdata.
#pragma once

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "tests/text.h"

// The tests' quick towertime (quick_towertime.cpp) solves this many disks:
// two progress lines and a solve of a few milliseconds.
inline constexpr std::int32_t quick_tower_disks = 20;

// The clock readings that the quick towertime is given by default: a solve
// of 850 ms.
inline const std::string quick_clock_readings = "1000\n1850\n";

// What the quick towertime prints with those readings, byte for byte.
inline std::string expected_quick_towertime_output() {
    return file_text(std::string(TOWERS_TESTDATA) + "/quick_towertime_850ms.txt");
}

// The lines of `text`, each without its line break.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// What is wrong with `output` as the output of the full towertime, whose
// time is the machine's: empty when nothing is. Every line that does not
// depend on the time is as in a kept run (run_850ms.txt); the result line
// and the fifteen report lines are laid out as they must be. (The numbers
// themselves are checked where the time is fixed: the report's own tests
// and the quick towertime's.)
inline std::string towertime_output_fault(const std::string& output) {
    const std::vector<std::string> kept = lines_of(file_text(std::string(TOWERTIME_TESTDATA) + "/run_850ms.txt"));
    const std::vector<std::string> lines = lines_of(output);
    if (output.empty() || output.back() != '\n' || lines.size() != kept.size() || kept.size() != 85)
        return std::to_string(lines.size()) + " lines, not 85 ending in a line break:\n" + output;
    const std::regex result(R"(Scheiben: 26   steps: 67108863   Dauer: -?\d+\.\d{3}000 Sekunden)");
    // A number right-aligned in at least 18 characters, three decimals.
    const std::string number = R"(( {0,17}-?\d+\.\d{3}))";
    const std::regex first_block("Dauer (..) Sch\\.: " + number + "s - " + number + "m " + number + "h");
    const std::regex second_block("Dauer (..) Sch\\.: " + number + "d - " + number + "y " + number + "yk");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch parts;
        std::string at = "line " + std::to_string(i + 1) + ": \"" + lines[i] + "\"";
        if (i == 69) {
            if (!std::regex_match(lines[i], result)) return at + " is no result line";
        } else if (i >= 70 && i != 77) {
            const std::regex& block = i < 77 ? first_block : second_block;
            const std::string row = kept[i].substr(6, 2);  // the disk count, as the kept line has it
            if (!std::regex_match(lines[i], parts, block) || parts[1] != row)
                return at.append(" is no report line for ").append(row);
            for (int number_at = 2; number_at <= 4; ++number_at) {
                if (parts[number_at].length() < 18) return at + " has a number narrower than 18";
            }
        } else if (lines[i] != kept[i]) {
            return at.append(", not \"").append(kept[i]).append("\"");
        }
    }
    return {};
}
