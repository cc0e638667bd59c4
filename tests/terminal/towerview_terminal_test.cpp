// towerview on a real (pseudo-)terminal.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/terminal/harness/gtest_failures.h"
#include "tests/terminal/harness/terminal.h"
#include "tests/towerview_frames.h"

namespace {

// The text up to and including the `count`th line break (all of it, if it has fewer).
std::string first_lines(const std::string& text, int count) {
    std::size_t end = 0;
    for (int line = 0; line < count; ++line) {
        const std::size_t line_break = text.find('\n', end);
        if (line_break == std::string::npos) return text;
        end = line_break + 1;
    }
    return text.substr(0, end);
}

TEST(Towerview, ShowsAFrameAtOnceAndAMoveEveryHalfSecondUntilCtrlC) {
    // The system time: the clock towerview pauses by.
    const auto started = std::chrono::system_clock::now();
    Terminal terminal = start_on_terminal(TOWERVIEW_PATH, default_terminal_mode());
    std::string output = read_until(terminal, "\n", 20);
    EXPECT_EQ(without_carriage_returns(first_lines(output, 20)), expected_frame(0));

    output = read_until(terminal, "\n", 40, output);
    // Not a measure of speed but of order, by towerview's own clock: its pause
    // began after the test started and lasted 500 of its readings. Those are
    // whole milliseconds, each rounded down, so 500 of them are more than
    // 499 ms but may be less than 500.
    EXPECT_GT(std::chrono::system_clock::now() - started, std::chrono::milliseconds(499));
    EXPECT_EQ(without_carriage_returns(first_lines(output, 40)), expected_frame(0) + expected_frame(1));

    type(terminal, "\x03");
    const int status = wait_for_exit(terminal, output);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    close_terminal(terminal);
}

}  // namespace
