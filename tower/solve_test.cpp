#include "tower/solve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// tower_solve against the loop it stands for: passes of the remainder test,
// tower_step and tower_done. The same calls at the same counts, and the same
// state to the last slot, from the start, from a finished tower (it carries
// the tower on) and from a count between two multiples.
struct Solve {
    std::int32_t disks;
    std::int32_t steps_before;  // tower_step calls before the solve
};

std::ostream& operator<<(std::ostream& out, const Solve& solve) {
    return out << solve.disks << " disks after " << solve.steps_before << " steps";
}

bool same_state(const TowerState& a, const TowerState& b) {
    for (int peg = 0; peg < 3; ++peg) {
        for (std::int32_t slot = 0; slot < tower_max_capacity; ++slot) {
            if (a.pegs[peg][slot] != b.pegs[peg][slot]) return false;
        }
        if (a.tops[peg] != b.tops[peg]) return false;
    }
    return a.disks == b.disks && a.capacity == b.capacity && a.steps == b.steps && a.start == b.start;
}

template <std::int32_t every>
void expect_solve_as_the_loop(const Solve& solve) {
    TowerState looped;
    tower_init(looped, solve.disks, 20);
    for (std::int32_t call = 0; call < solve.steps_before; ++call) tower_step(looped);
    TowerState solved = looped;
    std::vector<std::int32_t> loop_calls;
    do {
        if (looped.steps % every == 0) loop_calls.push_back(looped.steps);
        tower_step(looped);
    } while (!tower_done(looped));
    std::vector<std::int32_t> solve_calls;
    tower_solve<every>(solved, [&](std::int32_t steps) { solve_calls.push_back(steps); });
    EXPECT_EQ(solve_calls, loop_calls) << "every " << every;
    EXPECT_TRUE(same_state(solved, looped)) << "every " << every;
}

class TowerSolve : public ::testing::TestWithParam<Solve> {};

TEST_P(TowerSolve, MakesTheMovesAndCallsOfItsLoop) {
    expect_solve_as_the_loop<1>(GetParam());
    expect_solve_as_the_loop<7>(GetParam());
    expect_solve_as_the_loop<1000>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Towers, TowerSolve,
                         ::testing::Values(Solve{0, 0}, Solve{1, 0}, Solve{2, 0}, Solve{3, 0}, Solve{10, 0},
                                           Solve{13, 0}, Solve{20, 0}, Solve{20, 1}, Solve{9, 511}, Solve{12, 4095},
                                           Solve{12, 4098}));

// The loop's moves are written out by hand, six for each start peg: each a
// line that names its source, its target and the start it leaves behind.
// Each of the 18 is checked against the search order it stands for, and a
// wrong one is named by its line in tower/solve.h.
struct MoveLine {
    int number;  // in tower/solve.h
    std::string text;
    int start;  // the copy of the pass it is in: from_START
};

std::vector<MoveLine> move_lines() {
    std::ifstream header(TOWER_SOLVE_H);
    std::vector<MoveLine> found;
    int start = -1;
    int number = 0;
    for (std::string line; std::getline(header, line);) {
        ++number;
        // A copy's label: from_0:, from_1:, from_2:.
        if (line.size() == 7 && line.rfind("from_", 0) == 0 && line.back() == ':') start = line[5] - '0';
        if (line.find("case Found::") != std::string::npos) found.push_back({number, line, start});
    }
    return found;
}

// What the line for `found` in the copy of start `a` must say: the search
// from a tries a's targets b then c, then b's (c, a), then c's (a, b).
std::string expected_line(int a, const std::string& found) {
    const int b = (a + 1) % 3;
    const int c = (a + 2) % 3;
    const std::string name = found.substr(found.find("::") + 2);
    const auto peg = [&](char which) { return which == 'a' ? a : which == 'b' ? b : c; };
    const int source = peg(name[0]);
    const int target = peg(name[5]);
    const int left_out = 3 - source - target;
    std::ostringstream line;
    line << "        case Found::" << name << ": move_top(pegs[" << source << "], h" << source << ", pegs[" << target
         << "], h" << target << "); goto moved_leaving_" << left_out << ";";
    return line.str();
}

TEST(SolveStretch, EachOfItsEighteenMovesTakesTheDiskItsSearchFound) {
    const std::vector<MoveLine> lines = move_lines();
    ASSERT_EQ(lines.size(), 18u) << "six moves for each of the three start pegs, in " << TOWER_SOLVE_H;
    const std::vector<std::string> order = {"a_to_b", "a_to_c", "b_to_c", "b_to_a", "c_to_a", "c_to_b"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const MoveLine& line = lines[i];
        const std::string found = "Found::" + order[i % 6];
        EXPECT_EQ(line.start, static_cast<int>(i / 6)) << "tower/solve.h:" << line.number << ": out of its copy";
        EXPECT_EQ(line.text, expected_line(static_cast<int>(i / 6), found)) << "tower/solve.h:" << line.number;
    }
}

}  // namespace
