#include "towerview/towerview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/text.h"
#include "tests/towerview_frames.h"

namespace {

TEST(DiskPictures, CentreEachDiskInTwentyThreeColumns) {
    EXPECT_EQ(std::string(disk_pictures[0]), std::string(23, ' '));
    for (int disk = 1; disk <= 10; ++disk) {
        const std::string side(static_cast<std::size_t>(11 - disk), ' ');
        std::string picture = side;
        picture.append("[").append(static_cast<std::size_t>(2 * disk - 1), '_').append("]").append(side);
        EXPECT_EQ(std::string(disk_pictures[disk]), picture) << "disk " << disk;
    }
    for (const auto& entry : disk_pictures) {
        for (std::size_t i = 23; i < sizeof entry; ++i) EXPECT_EQ(entry[i], '\0');
    }
}

class Frame : public ::testing::TestWithParam<std::int32_t> {};

// The frame after n moves: 0 is the start, 1 the first move, 255 the tower
// complete on peg 2, 256 disk 1 moving on past it, 765 the tower back on
// peg 0 (drawn as at the start, but with start peg 1).
TEST_P(Frame, IsDrawnByteForByte) {
    const std::int32_t moves = GetParam();
    TowerState tower;
    tower_init(tower, view_disks, view_slots);
    for (std::int32_t i = 0; i < moves; ++i) tower_step(tower);
    const std::string expected = expected_frame(moves);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(printed([&](std::FILE* out) { draw_frame(out, tower); }), expected);
}

INSTANTIATE_TEST_SUITE_P(AfterMoves, Frame, ::testing::Values(0, 1, 255, 256, 765));

// A clock the test drives: each reading returns the next value of the script.
// A pause that reads on past it sees the last value again for a while, then
// is stopped so that the test fails instead of hanging.
std::vector<std::int32_t> script;
std::size_t reads;
std::int32_t scripted_clock() {
    if (reads >= script.size() + 1000) throw std::runtime_error("the pause does not end");
    const std::int32_t reading = script[reads < script.size() ? reads : script.size() - 1];
    ++reads;
    return reading;
}

struct Pause {
    const char* name;
    std::int32_t ms;
    std::vector<std::int32_t> readings;  // the pause must end at the last one
};

std::ostream& operator<<(std::ostream& out, const Pause& pause) { return out << pause.name; }

class WaitMs : public ::testing::TestWithParam<Pause> {};

TEST_P(WaitMs, EndsAtTheFirstReadingFarEnough) {
    script = GetParam().readings;
    reads = 0;
    wait_ms<scripted_clock>(GetParam().ms);
    EXPECT_EQ(reads, script.size());
}

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Clocks, WaitMs,
    ::testing::Values(Pause{"HalfASecond", 500, {1000, 1000, 1499, 1500}}, Pause{"LateReading", 500, {1000, 1700}},
                      Pause{"Zero", 0, {42, 42}},
                      // Set back during the pause: the pause starts again from there.
                      Pause{"ClockSetBack", 500, {1000, 1200, 300, 799, 800}},
                      // The clock wraps from 2^31 - 1 to -2^31 during the pause.
                      Pause{"AcrossTheWrap", 500, {int_max - 100, int_max, int_min + 398, int_min + 399}}),
    [](const ::testing::TestParamInfo<Pause>& info) { return std::string(info.param.name); });

// What the animation had done at the pause's first clock reading.
std::FILE* watched_output;
const TowerState* watched_tower;
long printed_at_pause = -1;
std::int32_t steps_at_pause = -1;

std::int32_t watching_clock() {
    if (reads++ == 0) {
        std::fflush(watched_output);
        printed_at_pause = std::ftell(watched_output);
        steps_at_pause = watched_tower->steps;
    }
    return static_cast<std::int32_t>(reads) * 100;
}

TEST(PlayFrame, DrawsThenPausesThenMoves) {
    TowerState tower;
    tower_init(tower, view_disks, view_slots);
    const std::string first_frame = printed([&](std::FILE* out) { draw_frame(out, tower); });
    reads = 0;
    watched_tower = &tower;
    const std::string output = printed([&](std::FILE* out) {
        watched_output = out;
        play_frame<watching_clock>(out, tower);
    });
    watched_tower = nullptr;
    watched_output = nullptr;
    EXPECT_EQ(output, first_frame);
    EXPECT_EQ(printed_at_pause, static_cast<long>(first_frame.size()));
    EXPECT_EQ(steps_at_pause, 0);
    EXPECT_EQ(reads, 6u);  // 100, then 200 .. 600: the first at least 500 later
    EXPECT_EQ(tower.steps, 1);
}

}  // namespace
