#include "tower/solve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool same_state(const TowerState& a, const TowerState& b) {
    for (int peg = 0; peg < 3; ++peg) {
        for (std::int32_t slot = 0; slot < tower_max_capacity; ++slot) {
            if (a.pegs[peg][slot] != b.pegs[peg][slot]) return false;
        }
        if (a.tops[peg] != b.tops[peg]) return false;
    }
    return a.disks == b.disks && a.capacity == b.capacity && a.steps == b.steps && a.start == b.start;
}

std::string shown(const TowerState& tower) {
    std::ostringstream out;
    for (int peg = 0; peg < 3; ++peg) {
        out << "peg " << peg << ":";
        for (std::int32_t slot = 0; slot <= tower.tops[peg]; ++slot) out << " " << tower.pegs[peg][slot];
        out << "; ";
    }
    out << "steps " << tower.steps << ", start " << tower.start;
    return out.str();
}

// Every copy of the pass against tower_step, move by move. A stretch runs
// through its copies as its moves lead it; ended by its count after 1, 2, 3
// ... moves, it shows the state after each. Taken from every position that
// small solves pass through, carried on twice past completion, and with
// each start peg there (the start is all that the search depends on besides
// the pegs), every copy meets every kind of move it can make. A stretch
// must leave the tower as tower_step leaves it after as many moves, or after
// the move that finishes the tower, where that comes first; and it must
// call for the multiple it stops at, and return the start that follows.
constexpr std::uint32_t stretch_interval = 64;
constexpr std::int32_t most_moves = 12;

struct Stretch {
    TowerState tower;
    std::vector<std::int32_t> calls;
};

// One stretch from `from`, with its count set to end it `moves` moves on.
Stretch stretch_of(const TowerState& from, std::int32_t moves) {
    using namespace tower_detail;
    Stretch ran{from, {}};
    ran.tower.steps = static_cast<std::int32_t>(stretch_interval) - moves;
    auto steps = static_cast<std::uint32_t>(ran.tower.steps);
    Floored floored;
    floor_pegs(ran.tower, floored);
    auto record = [&](std::int32_t at) { ran.calls.push_back(at); };
    const Peg next = solve_stretch_from<stretch_interval>(static_cast<Peg>(ran.tower.start), floored, steps, record,
                                                          static_cast<std::uint32_t>(ran.tower.disks));
    unfloor_pegs(floored, ran.tower);
    ran.tower.steps = static_cast<std::int32_t>(steps);
    ran.tower.start = static_cast<std::int32_t>(next);
    return ran;
}

// What `moves` passes of the loop leave, stopping after the move that
// finishes the tower, and the call at the multiple unless it did.
Stretch steps_of(const TowerState& from, std::int32_t moves) {
    Stretch stepped{from, {}};
    stepped.tower.steps = static_cast<std::int32_t>(stretch_interval) - moves;
    for (std::int32_t move = 0; move < moves; ++move) {
        tower_step(stepped.tower);
        if (tower_done(stepped.tower)) return stepped;
    }
    stepped.calls.push_back(stepped.tower.steps);
    return stepped;
}

TEST(SolveStretch, EachCopyMakesTheMovesOfTowerStep) {
    for (std::int32_t disks = 1; disks <= 6; ++disks) {
        TowerState position;
        tower_init(position, disks, 10);
        const std::int32_t solution = (1 << disks) - 1;
        for (std::int32_t reached = 0; reached <= 3 * solution; ++reached, tower_step(position)) {
            for (std::int32_t start = 0; start < 3; ++start) {
                TowerState from = position;
                from.start = start;
                for (std::int32_t moves = 1; moves <= most_moves; ++moves) {
                    const Stretch ran = stretch_of(from, moves);
                    const Stretch stepped = steps_of(from, moves);
                    ASSERT_TRUE(same_state(ran.tower, stepped.tower) && ran.calls == stepped.calls)
                        << disks << " disks after " << reached << " steps, from start " << start << ", " << moves
                        << " moves:\n  the stretch left " << shown(ran.tower) << " (" << ran.calls.size()
                        << " calls)\n  tower_step left  " << shown(stepped.tower) << " (" << stepped.calls.size()
                        << " calls)";
                }
            }
        }
    }
}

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

}  // namespace
