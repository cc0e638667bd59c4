#include "tower/solve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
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

// Every pass of a stretch against tower_step, move by move. A stretch runs
// through its passes as its moves lead it; its count set to end it after 1,
// 2, 3 ... moves, it shows the state after each. Taken from every position
// that small solves pass through, carried on twice past completion, and
// with each start peg there (the start is all that the search depends on
// besides the pegs), every pass meets every kind of move it can make, those
// off the solve's cycle too. A stretch must leave the tower as tower_step
// leaves it after as many moves as it made, and return the start that
// follows; and it may stop short of its count only after the move that
// finishes the tower, or after a move off the cycle, which leaves out
// another peg than the one two after the pass's start.
constexpr std::uint32_t stretch_interval = 64;
constexpr std::int32_t most_moves = 12;

// One stretch from `from`, its count set to end it `moves` moves on.
template <std::int32_t disks>
TowerState stretch_of(const TowerState& from, std::int32_t moves) {
    using namespace tower_detail;
    TowerState ran = from;
    ran.steps = static_cast<std::int32_t>(stretch_interval) - moves;
    Floored floored;
    floor_pegs(ran, floored);
    const Peg next = solve_stretch_from<stretch_interval, disks>(static_cast<Peg>(ran.start), floored);
    unfloor_pegs(floored, ran);
    ran.start = static_cast<std::int32_t>(next);
    return ran;
}

template <std::int32_t disks>
void expect_each_pass_steps_as_tower_step() {
    TowerState position;
    tower_init(position, disks, 10);
    const std::int32_t solution = (1 << disks) - 1;
    for (std::int32_t reached = 0; reached <= 3 * solution; ++reached, tower_step(position)) {
        for (std::int32_t start = 0; start < 3; ++start) {
            TowerState from = position;
            from.start = start;
            for (std::int32_t moves = 1; moves <= most_moves; ++moves) {
                const TowerState ran = stretch_of<disks>(from, moves);
                TowerState stepped = from;
                stepped.steps = static_cast<std::int32_t>(stretch_interval) - moves;
                const std::int32_t made = ran.steps - stepped.steps;
                std::int32_t last_start = stepped.start;
                for (std::int32_t move = 0; move < made; ++move) {
                    last_start = stepped.start;
                    tower_step(stepped);
                }
                const bool on_cycle = stepped.start == (last_start + 2) % 3;
                const std::string where = std::to_string(disks) + " disks after " + std::to_string(reached) +
                                          " steps, from start " + std::to_string(start) + ", " + std::to_string(moves) +
                                          " moves: the stretch made " + std::to_string(made);
                ASSERT_TRUE(made >= 1 && made <= moves && same_state(ran, stepped))
                    << where << " and left " << shown(ran) << "\n  tower_step left " << shown(stepped);
                ASSERT_TRUE(made == moves || tower_done(stepped) || !on_cycle) << where << ", stopping on the cycle";
            }
        }
    }
}

TEST(SolveStretch, EachPassMakesTheMovesOfTowerStep) {
    expect_each_pass_steps_as_tower_step<1>();
    expect_each_pass_steps_as_tower_step<2>();
    expect_each_pass_steps_as_tower_step<3>();
    expect_each_pass_steps_as_tower_step<4>();
    expect_each_pass_steps_as_tower_step<5>();
    expect_each_pass_steps_as_tower_step<6>();
}

// A solve from the starting tower stays on the cycle to its last move: one
// stretch that no multiple stops makes all 2^N - 1 moves.
template <std::int32_t disks>
void expect_one_stretch_to_solve() {
    using namespace tower_detail;
    TowerState tower;
    tower_init(tower, disks, 20);
    Floored floored;
    floor_pegs(tower, floored);
    // A stretch that never finished the tower ends at the multiple.
    solve_stretch_from<1u << 20, disks>(0, floored);
    EXPECT_EQ(floored.steps, (1u << disks) - 1) << disks << " disks";
}

TEST(SolveStretch, FromTheStartOneStretchSolvesTheTower) {
    expect_one_stretch_to_solve<1>();
    expect_one_stretch_to_solve<2>();
    expect_one_stretch_to_solve<7>();
    expect_one_stretch_to_solve<12>();
    expect_one_stretch_to_solve<19>();
}

// tower_solve against the loop it stands for: passes of the remainder test,
// tower_step and tower_done. The same calls at the same counts, and the same
// state to the last slot, from the start, from a finished tower (it carries
// the tower on) and from a count between two multiples; and stopped where a
// call says so, the state that the loop has there.
struct Solve {
    std::int32_t steps_before;  // tower_step calls before the solve
    std::int32_t stop_at;       // the count of the call that stops it, or -1
};

std::ostream& operator<<(std::ostream& out, const Solve& solve) {
    return out << solve.steps_before << " steps before, stopped at " << solve.stop_at;
}

// A loop or a solve that went on past the moves that finish the tower (a
// rule, or a timed loop, that never finishes it) is stopped once it has
// made two transfers of the tower and moves_past_the_end moves (a solve at
// the next multiple of its interval after that), and fails, rather than run
// for ever with its calls recorded.
constexpr std::int32_t moves_past_the_end = 3;

template <std::uint32_t interval, std::int32_t disks>
void expect_solve_as_the_loop(std::int32_t tower_disks, const Solve& solve) {
    TowerState looped;
    tower_init(looped, tower_disks, 20);
    for (std::int32_t call = 0; call < solve.steps_before; ++call) tower_step(looped);
    TowerState solved = looped;
    const std::int32_t steps_before = looped.steps;
    // Every solve here ends within the next two transfers of the tower (the
    // next one may end on peg 0, which tower_done does not count), a pass a
    // move; a tower without disks, after one pass.
    const std::int32_t most_passes = 2 * ((1 << tower_disks) - 1) + moves_past_the_end;
    std::vector<std::int32_t> loop_calls;
    std::int32_t passes = 0;
    do {
        if (static_cast<std::uint32_t>(looped.steps) % interval == 0) {
            loop_calls.push_back(looped.steps);
            if (looped.steps == solve.stop_at) break;
        }
        tower_step(looped);
    } while (!tower_done(looped) && ++passes <= most_passes);
    ASSERT_LE(passes, most_passes) << "the loop of tower_step and tower_done never found the tower done";
    std::vector<std::int32_t> solve_calls;
    tower_solve<interval, disks>(solved, [&](std::int32_t steps) {
        solve_calls.push_back(steps);
        return steps != solve.stop_at && std::ssize(solve_calls) <= most_passes && steps - steps_before <= most_passes;
    });
    ASSERT_TRUE(std::ssize(solve_calls) <= most_passes && solved.steps - steps_before <= most_passes)
        << "tower_solve went on past the end of the tower, " << tower_disks << " disks, interval " << interval;
    EXPECT_EQ(solve_calls, loop_calls) << tower_disks << " disks, interval " << interval;
    EXPECT_TRUE(same_state(solved, looped)) << tower_disks << " disks, interval " << interval << ":\n  solved "
                                            << shown(solved) << "\n  looped " << shown(looped);
}

// Each disk count that the solve is compiled for, and a tower of another.
template <std::int32_t disks>
void expect_solves_of(const Solve& solve) {
    expect_solve_as_the_loop<1, disks>(disks, solve);
    expect_solve_as_the_loop<7, disks>(disks, solve);
    expect_solve_as_the_loop<1000, disks>(disks, solve);
    expect_solve_as_the_loop<7, disks>(disks == 0 ? 3 : disks - 1, solve);
}

template <std::int32_t disks>
class TowerSolve : public ::testing::TestWithParam<Solve> {};

using NoDisks = TowerSolve<0>;
using OneDisk = TowerSolve<1>;
using TwoDisks = TowerSolve<2>;
using NineDisks = TowerSolve<9>;
using TwelveDisks = TowerSolve<12>;
using TwentyDisks = TowerSolve<20>;

TEST_P(NoDisks, MakesTheMovesAndCallsOfItsLoop) { expect_solves_of<0>(GetParam()); }
TEST_P(OneDisk, MakesTheMovesAndCallsOfItsLoop) { expect_solves_of<1>(GetParam()); }
TEST_P(TwoDisks, MakesTheMovesAndCallsOfItsLoop) { expect_solves_of<2>(GetParam()); }
TEST_P(NineDisks, MakesTheMovesAndCallsOfItsLoop) { expect_solves_of<9>(GetParam()); }
TEST_P(TwelveDisks, MakesTheMovesAndCallsOfItsLoop) { expect_solves_of<12>(GetParam()); }
TEST_P(TwentyDisks, MakesTheMovesAndCallsOfItsLoop) { expect_solves_of<20>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Solves, NoDisks, ::testing::Values(Solve{0, -1}));
INSTANTIATE_TEST_SUITE_P(Solves, OneDisk, ::testing::Values(Solve{0, -1}, Solve{1, -1}));
INSTANTIATE_TEST_SUITE_P(Solves, TwoDisks, ::testing::Values(Solve{0, -1}, Solve{3, -1}));
INSTANTIATE_TEST_SUITE_P(Solves, NineDisks, ::testing::Values(Solve{0, -1}, Solve{511, -1}, Solve{0, 7}));
INSTANTIATE_TEST_SUITE_P(Solves, TwelveDisks, ::testing::Values(Solve{4095, -1}, Solve{4098, -1}, Solve{4098, 4102}));
INSTANTIATE_TEST_SUITE_P(Solves, TwentyDisks, ::testing::Values(Solve{0, -1}, Solve{1, -1}, Solve{0, 21000}));

}  // namespace
