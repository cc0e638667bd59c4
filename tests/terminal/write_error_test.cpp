// Output that cannot be written: each program says why and ends with status 1.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/terminal/harness/gtest_failures.h"
#include "tests/terminal/harness/terminal.h"

namespace {

struct Failing {
    const char* name;
    const char* program;
    Redirects redirects;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const Failing& failing) { return out << failing.name; }

class WriteError : public ::testing::TestWithParam<Failing> {};

// On a terminal, so that towertime would have a key to wait for: it must not.
TEST_P(WriteError, IsReportedWithStatusOne) {
    const Failing& failing = GetParam();
    if (failing.redirects.stdout_file != nullptr && access(failing.redirects.stdout_file, W_OK) != 0) {
        GTEST_SKIP() << "no " << failing.redirects.stdout_file << " on this system";
    }
    const termios mode = default_terminal_mode();
    Terminal terminal = start_on_terminal(failing.program, mode, failing.redirects);
    std::string output;
    const int status = wait_for_exit(terminal, output);
    EXPECT_TRUE(exited_with(status, 1)) << "status " << status;
    EXPECT_EQ(without_carriage_returns(output), failing.message);
    EXPECT_TRUE(comes_back_to(terminal, mode));
    close_terminal(terminal);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WriteError,
                         ::testing::Values(Failing{"TowertimeDiskFull",
                                                   QUICK_TOWERTIME_PATH,
                                                   {.stdout_file = "/dev/full"},
                                                   "towertime: write error: No space left on device\n"},
                                           Failing{"TowertimeOutputClosed",
                                                   QUICK_TOWERTIME_PATH,
                                                   {.close_stdout = true},
                                                   "towertime: write error: Bad file descriptor\n"},
                                           Failing{"TowerviewDiskFull",
                                                   TOWERVIEW_PATH,
                                                   {.stdout_file = "/dev/full"},
                                                   "towerview: write error: No space left on device\n"}),
                         [](const ::testing::TestParamInfo<Failing>& info) { return std::string(info.param.name); });

}  // namespace
