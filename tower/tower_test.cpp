/*
 * Checks the engine on fixed positions and over whole solves, against a hand-worked table, a
 * recursive solver and the structural rules of a sound state. Each test builds its own tower with
 * tower_init and then drives it with tower_step, so tests share no state and can run in any order.
 * Since tower_step returns nothing, moves are inferred by comparing the tops before and after a
 * call. That inferred move is what gets matched with the table or the recursion, while tower_done
 * is probed between calls to pin down when it holds.
 */
#include "tower/tower.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Move {
    std::int32_t disk;
    std::int32_t from;
    std::int32_t to;
    bool operator==(const Move&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints the move in
// words instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Move& move) {
    return out << "disk " << move.disk << " from " << move.from << " to " << move.to;
}

// Checks every structural promise of the state: tops and the start peg in
// range, disks strictly decreasing upwards, empty slots above the top, each
// disk exactly once.
void expect_sound(const TowerState& tower) {
    // One entry more than there are disks, so that a disk number is its own index; entry 0 stays
    // unused.
    std::vector<int> seen(static_cast<std::size_t>(tower.disks) + 1, 0);
    for (int peg = 0; peg < 3; ++peg) {
        const std::int32_t top = tower.tops[peg];
        ASSERT_GE(top, -1) << "peg " << peg;
        ASSERT_LT(top, tower.disks) << "peg " << peg;
        for (std::int32_t slot = 0; slot < tower_max_capacity; ++slot) {
            const std::int32_t disk = tower.pegs[peg][slot];
            if (slot > top) {
                ASSERT_EQ(disk, 0) << "peg " << peg << " slot " << slot;
                continue;
            }
            // Both range checks must come before the count below: a failed ASSERT returns from
            // this function, so a bad disk number never indexes `seen`.
            ASSERT_GE(disk, 1);
            ASSERT_LE(disk, tower.disks);
            if (slot > 0) {
                ASSERT_LT(disk, tower.pegs[peg][slot - 1]) << "peg " << peg << " slot " << slot;
            }
            ++seen[static_cast<std::size_t>(disk)];
        }
    }
    // A count of 0 means a lost disk and 2 a duplicated one.
    for (std::int32_t disk = 1; disk <= tower.disks; ++disk) ASSERT_EQ(seen[static_cast<std::size_t>(disk)], 1) << disk;
    ASSERT_GE(tower.start, 0);
    ASSERT_LE(tower.start, 2);
}

// Steps once and reports which disk went where, read off the change in `tops`.
Move step_and_observe(TowerState& tower) {
    const TowerState before = tower;
    tower_step(tower);
    // These values remain if no top changed, so a call that moves nothing compares unequal to
    // every real move.
    Move move{0, -1, -1};
    for (int peg = 0; peg < 3; ++peg) {
        if (tower.tops[peg] < before.tops[peg]) move.from = peg;
        if (tower.tops[peg] > before.tops[peg]) move.to = peg;
    }
    // The disk is read where it landed, because the step clears the slot it left. The guard keeps
    // -1 from being used as a peg index.
    if (move.to >= 0) move.disk = tower.pegs[move.to][tower.tops[move.to]];
    return move;
}

// The textbook recursive solution, as an independent statement of the moves.
void solve_recursively(std::int32_t disks, std::int32_t from, std::int32_t to, std::vector<Move>& moves) {
    if (disks == 0) return;
    // The peg numbers add up to 3, so from 0 to 2 goes via 1.
    const std::int32_t via = 3 - from - to;
    solve_recursively(disks - 1, from, via, moves);
    moves.push_back({disks, from, to});
    solve_recursively(disks - 1, via, to, moves);
}

// What one call must leave behind. The tops are slot indices, not heights: 0 means one disk and -1
// an empty peg.
struct WorkedCall {
    Move move;
    std::int32_t start_after;
    std::int32_t tops_after[3];
    bool done;
};

// In the second call, for example, the search starts at peg 2, which is empty, and goes on to peg
// 0; disk 2 is refused by disk 1 on peg 1 and accepted by the empty peg 2, so the next start is 3
// - 0 - 2 = 1. The eighth row goes one call past completion.
TEST(TowerStep, FollowsTheWorkedExampleForThreeDisks) {
    // clang-format off
    const WorkedCall calls[] = {
        {{1, 0, 1}, 2, {1, 0, -1}, false},
        {{2, 0, 2}, 1, {0, 0, 0}, false},
        {{1, 1, 2}, 0, {0, -1, 1}, false},
        {{3, 0, 1}, 2, {-1, 0, 1}, false},
        {{1, 2, 0}, 1, {0, 0, 0}, false},
        {{2, 2, 1}, 0, {0, 1, -1}, false},
        {{1, 0, 1}, 2, {-1, 2, -1}, true},
        {{1, 1, 2}, 0, {-1, 1, 0}, false},
    };
    // clang-format on
    TowerState tower;
    tower_init(tower, 3, 10);
    std::int32_t call = 0;
    for (const WorkedCall& expected : calls) {
        // The trace message also advances `call`, which the step count and the check after the
        // seventh call rely on.
        SCOPED_TRACE(::testing::Message() << "call " << ++call);
        EXPECT_EQ(step_and_observe(tower), expected.move);
        EXPECT_EQ(tower.start, expected.start_after);
        EXPECT_EQ(tower.tops[0], expected.tops_after[0]);
        EXPECT_EQ(tower.tops[1], expected.tops_after[1]);
        EXPECT_EQ(tower.tops[2], expected.tops_after[2]);
        EXPECT_EQ(tower.steps, call);
        EXPECT_EQ(tower_done(tower), expected.done);
        if (call == 7) {
            EXPECT_EQ(tower.pegs[1][0], 3);
            EXPECT_EQ(tower.pegs[1][1], 2);
            EXPECT_EQ(tower.pegs[1][2], 1);
        }
        expect_sound(tower);
    }
}

TEST(TowerInit, StacksTheDisksOnPegZero) {
    TowerState tower;
    tower_init(tower, 8, 10);
    EXPECT_EQ(tower.disks, 8);
    EXPECT_EQ(tower.capacity, 10);
    EXPECT_EQ(tower.steps, 0);
    EXPECT_EQ(tower.start, 0);
    EXPECT_EQ(tower.tops[0], 7);
    EXPECT_EQ(tower.tops[1], -1);
    EXPECT_EQ(tower.tops[2], -1);
    for (std::int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(tower.pegs[0][slot], 8 - slot);
    expect_sound(tower);
    EXPECT_FALSE(tower_done(tower));
}

TEST(TowerInit, ClampsCountsIntoThePegs) {
    struct Case {
        std::int32_t disks, capacity, kept_disks, kept_capacity;
    };
    // The capacity is clamped first and then bounds the disks: 70 disks with capacity 100 become
    // 64 and 64, and capacity -2 becomes 0, which leaves none of the 3 disks.
    const Case cases[] = {{-5, 10, 0, 10}, {11, 10, 10, 10}, {70, 100, 64, 64}, {3, -2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.disks << " disks, capacity " << c.capacity);
        TowerState tower;
        tower_init(tower, c.disks, c.capacity);
        EXPECT_EQ(tower.disks, c.kept_disks);
        EXPECT_EQ(tower.capacity, c.kept_capacity);
        expect_sound(tower);
    }
}

TEST(TowerStep, TowerWithoutDisksNeverMoves) {
    TowerState tower;
    tower_init(tower, 0, 10);
    // Done from the outset: the empty pegs' tops of -1 equal the disk count less one.
    EXPECT_TRUE(tower_done(tower));
    for (int call = 0; call < 3; ++call) {
        tower_step(tower);
        EXPECT_EQ(tower.steps, 0);
        EXPECT_EQ(tower.start, 0);
        EXPECT_EQ(tower.tops[0], -1);
        EXPECT_EQ(tower.tops[1], -1);
        EXPECT_EQ(tower.tops[2], -1);
        EXPECT_TRUE(tower_done(tower));
    }
}

TEST(TowerStep, OneDiskWalksRoundThePegs) {
    TowerState tower;
    tower_init(tower, 1, 10);
    const Move walk[] = {{1, 0, 1}, {1, 1, 2}, {1, 2, 0}, {1, 0, 1}};
    // The third move brings the disk back to peg 0, which tower_done does not count.
    const bool done_after[] = {true, true, false, true};
    for (int call = 0; call < 4; ++call) {
        EXPECT_EQ(step_and_observe(tower), walk[call]) << "call " << call + 1;
        EXPECT_EQ(tower_done(tower), done_after[call]) << "call " << call + 1;
    }
}

TEST(TowerStep, TwoDisksNeedThreeMoves) {
    TowerState tower;
    tower_init(tower, 2, 10);
    const Move moves[] = {{1, 0, 1}, {2, 0, 2}, {1, 1, 2}};
    const std::int32_t starts[] = {2, 1, 0};
    for (int call = 0; call < 3; ++call) {
        EXPECT_FALSE(tower_done(tower));
        EXPECT_EQ(step_and_observe(tower), moves[call]);
        EXPECT_EQ(tower.start, starts[call]);
    }
    EXPECT_TRUE(tower_done(tower));
    EXPECT_EQ(tower.tops[0], -1);
    EXPECT_EQ(tower.tops[1], -1);
    EXPECT_EQ(tower.tops[2], 1);
}

// From the start, every 2^N - 1 calls carry the whole tower on to another peg
// by the minimal solution: 1, 2, 0, ... for odd N and 2, 1, 0, ... for even N.
// Each transfer is compared move by move with the recursive solution, and the
// tower is complete at the end of each transfer and at no other count.
class TowerTransfers : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(TowerTransfers, MatchTheRecursiveSolution) {
    const std::int32_t disks = GetParam();
    // The capacity must not be below the disk count, or tower_init would drop disks.
    const std::int32_t capacity = disks < 10 ? 10 : disks;
    const std::int32_t hop = disks % 2 == 1 ? 1 : 2;
    TowerState tower;
    tower_init(tower, disks, capacity);
    std::int32_t peg = 0;
    for (int transfer = 1; transfer <= 4; ++transfer) {
        SCOPED_TRACE(::testing::Message() << disks << " disks, transfer " << transfer);
        const std::int32_t next = (peg + hop) % 3;
        std::vector<Move> expected;
        solve_recursively(disks, peg, next, expected);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Peg 0 is tested separately because tower_done ignores it, yet a transfer can begin
            // there. The whole tower may stand on one peg only before a transfer's first move.
            EXPECT_EQ(tower.tops[0] == disks - 1 || tower_done(tower), i == 0) << "before move " << i + 1;
            ASSERT_EQ(step_and_observe(tower), expected[i]) << "move " << i + 1;
        }
        ASSERT_EQ(tower.tops[next], disks - 1);
        // A transfer ends with disk 1 landing on `next` from the peg before it, so the peg after
        // `next` is left out.
        EXPECT_EQ(tower.start, (next + 1) % 3);
        EXPECT_EQ(tower.steps, transfer * ((1 << disks) - 1));
        ASSERT_NO_FATAL_FAILURE(expect_sound(tower));
        peg = next;
    }
}

// The upper bound of Range is excluded: 1 to 12 disks.
INSTANTIATE_TEST_SUITE_P(SmallTowers, TowerTransfers, ::testing::Range<std::int32_t>(1, 13));
INSTANTIATE_TEST_SUITE_P(FullPegs, TowerTransfers, ::testing::Values<std::int32_t>(10, 16));

TEST(TowerStep, KeepsEveryStateSoundOnFullPegs) {
    TowerState tower;
    tower_init(tower, 10, 10);
    // Three full transfers of 2^10 - 1 = 1023 moves, which bring the tower back to peg 0, and five
    // moves of a fourth.
    for (std::int32_t call = 0; call < 3 * 1023 + 5; ++call) {
        tower_step(tower);
        ASSERT_NO_FATAL_FAILURE(expect_sound(tower)) << "after call " << call + 1;
    }
}

TEST(TowerDone, FirstHoldsAfterTwoToTheNMinusOneCalls) {
    TowerState tower;
    tower_init(tower, 20, 64);
    // A rule that never finished the tower would loop for ever: a few calls
    // past the solution end the loop.
    constexpr std::int32_t solution = (1 << 20) - 1;
    std::int32_t calls = 0;
    do {
        tower_step(tower);
        ++calls;
    } while (!tower_done(tower) && calls <= solution + 3);
    ASSERT_EQ(calls, solution) << "tower_done first held after " << calls << " calls";
    // An even number of disks finishes on peg 2, and the peg after it, 0, is the next start.
    EXPECT_EQ(tower.tops[2], 19);
    EXPECT_EQ(tower.start, 0);
}

}  // namespace
