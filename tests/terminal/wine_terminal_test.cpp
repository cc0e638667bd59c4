// The Windows build of the programs, run under Wine: the same bytes as this
// system's build (CR LF aside), and towertime's key wait on a terminal.
// `make test-windows` runs it with TOWERS_WINDOWS_BUILD naming that build.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/key_table_test.h"
#include "tests/terminal/harness/gtest_failures.h"
#include "tests/terminal/harness/terminal.h"
#include "tests/terminal/towertime_output.h"
#include "tests/text.h"
#include "tests/towerview_frames.h"

namespace {

std::string windows_program(const char* name) {
    const char* build = std::getenv("TOWERS_WINDOWS_BUILD");
    return build == nullptr ? std::string() : std::string(build) + "/" + name;
}

class UnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("TOWERS_WINDOWS_BUILD") == nullptr) GTEST_SKIP() << "TOWERS_WINDOWS_BUILD is not set";
    }
    void TearDown() override { close_terminal(terminal); }

    Terminal terminal;
    termios mode = default_terminal_mode();
};

// No console at all: no wait, status 0, and every byte as on this system.
TEST_F(UnderWine, TowertimeWithoutAConsolePrintsEverythingAndEnds) {
    const std::string program = windows_program("towertime/towertime.exe");
    std::string output;
    const int status = run_without_terminal({WINE_RUN, program.c_str()}, output);
    EXPECT_TRUE(exited_with(status, 0)) << "status " << status;
    const std::string text = without_carriage_returns(output);
    EXPECT_EQ(towertime_output_fault(text), "");
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_EQ(output.size(), text.size() + static_cast<std::size_t>(lines)) << "each of its lines ends in CR LF";
}

TEST_F(UnderWine, TowertimeWaitsForAKeyOnTheTerminal) {
    const std::string program = windows_program("towertime/towertime.exe");
    terminal = start_on_terminal({WINE_RUN, program.c_str()}, mode, {.output_to_pipe = true});
    std::string output = read_until(terminal, "yk", 7);
    wait_for_raw_mode(terminal, ICANON);
    type(terminal, "k");
    const int status = wait_for_exit(terminal, output);
    EXPECT_TRUE(exited_with(status, 0)) << "status " << status;
    EXPECT_EQ(towertime_output_fault(without_carriage_returns(output)), "");
    EXPECT_TRUE(comes_back_to(terminal, mode));
}

TEST_F(UnderWine, TowerviewShowsItsFirstFrames) {
    const std::string program = windows_program("towerview/towerview.exe");
    terminal = start_on_terminal({WINE_RUN, program.c_str()}, mode, {.output_to_pipe = true});
    const std::string output = without_carriage_returns(read_until(terminal, "\r\n", 40));
    const std::string frames = output.substr(0, output.find("steps: 2 "));
    const std::string first_two = expected_frame(0) + expected_frame(1);
    EXPECT_EQ(frames.substr(0, first_two.size()), first_two);
}

// As `program.exe | head -3` once head has gone: the error says the pipe is
// closed, and the program ends with status 1.
class ClosedPipeUnderWine : public UnderWine, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosedPipeUnderWine, IsReportedAsABrokenPipe) {
    const std::string name = GetParam();
    const std::string program = windows_program((name + "/" + name + ".exe").c_str());
    const std::string errors = temporary_file("");
    ASSERT_FALSE(errors.empty());
    terminal =
        start_on_terminal({WINE_RUN, program.c_str()}, mode, {.output_to_pipe = true, .stderr_file = errors.c_str()});
    close(terminal.output);
    terminal.output = terminal.master;
    std::string output;
    const int status = wait_for_exit(terminal, output);
    EXPECT_TRUE(exited_with(status, 1)) << "status " << status;
    EXPECT_EQ(without_carriage_returns(file_text(errors)), name + ": write error: Broken pipe\n");
    unlink(errors.c_str());
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedPipeUnderWine, ::testing::Values("towertime", "towerview"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

class KeyUnderWine : public UnderWine, public ::testing::WithParamInterface<SharedKey> {};

// The probe prints the code it read: under Wine a program that simply died
// of Ctrl+C could also end with status 0.
TEST_P(KeyUnderWine, EndsTheWaitWithTheSameCodeAsOnPosix) {
    const std::string program = windows_program("tests/programs/key_probe.exe");
    terminal = start_on_terminal({WINE_RUN, program.c_str()}, mode, {.output_to_pipe = true});
    wait_for_raw_mode(terminal, ICANON);
    type(terminal, GetParam().terminal_bytes);
    std::string output = read_until(terminal, "\n");
    const int status = wait_for_exit(terminal, output);
    EXPECT_TRUE(exited_with(status, 0)) << "status " << status;
    EXPECT_EQ(without_carriage_returns(output), std::to_string(GetParam().code) + "\n");
    EXPECT_TRUE(comes_back_to(terminal, mode));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyUnderWine, ::testing::ValuesIn(keys_under_wine()),
                         [](const ::testing::TestParamInfo<SharedKey>& info) { return std::string(info.param.name); });

}  // namespace
