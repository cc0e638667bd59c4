// What towertime prints, for the tests that run it whole. The tests that
// include this define TOWERS_TESTDATA as tests/testdata and
// TOWERTIME_TESTDATA as towertime/testdata.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Whether `line` goes on at `at` with a number as printf's "%.3f" writes it,
// right-aligned in at least `width` characters, and then with `then`; `at`
// moves past both.
inline bool reads_number(const std::string& line, std::size_t& at, std::size_t width, const std::string& then) {
    const auto is_digit = [&](std::size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
    std::size_t end = at;
    while (end < line.size() && line[end] == ' ') ++end;
    if (end < line.size() && line[end] == '-') ++end;
    if (!is_digit(end)) return false;
    while (is_digit(end)) ++end;
    if (end >= line.size() || line[end] != '.') return false;
    for (int decimal = 0; decimal < 3; ++decimal) {
        if (!is_digit(++end)) return false;
    }
    ++end;
    if (end - at < width || line.compare(end, then.size(), then) != 0) return false;
    at = end + then.size();
    return true;
}

// Whether `line` is a report line of the row `disks` ("Dauer  8 Sch.: "),
// its three numbers in fields of at least 18 characters, each followed by
// its unit as `units` gives them ("s - ", "m ", "h").
inline bool is_report_line(const std::string& line, const std::string& disks, const std::string (&units)[3]) {
    const std::string start = "Dauer " + disks + " Sch.: ";
    std::size_t at = start.size();
    if (line.compare(0, at, start) != 0) return false;
    return reads_number(line, at, 18, units[0]) && reads_number(line, at, 18, units[1]) &&
           reads_number(line, at, 18, units[2]) && at == line.size();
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
    const std::string result = "Scheiben: 26   steps: 67108863   Dauer: ";
    const std::string first_block[3] = {"s - ", "m ", "h"};
    const std::string second_block[3] = {"d - ", "y ", "yk"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string at = "line " + std::to_string(i + 1) + ": \"" + lines[i] + "\"";
        std::size_t seconds_at = result.size();
        if (i == 69) {
            if (lines[i].compare(0, seconds_at, result) != 0 ||
                !reads_number(lines[i], seconds_at, 0, "000 Sekunden") || seconds_at != lines[i].size())
                return at.append(" is no result line");
        } else if (i >= 70 && i != 77) {
            const std::string row = kept[i].substr(6, 2);  // the disk count, as the kept line has it
            if (!is_report_line(lines[i], row, i < 77 ? first_block : second_block))
                return at.append(" is no report line for ").append(row);
        } else if (lines[i] != kept[i]) {
            return at.append(", not \"").append(kept[i]).append("\"");
        }
    }
    return {};
}
