// towertime's key wait on a terminal that other programs of its job use
// too: a pager reading its output (`towertime | less`), a password prompt
// (`towertime | sudo tee FILE`), or another towertime; and one that no
// other program reads, in whatever mode the user left it. Whatever the
// order and timing, once every program of the job has ended the terminal
// is in the mode it had before the job.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/terminal/harness/gtest_failures.h"
#include "tests/terminal/harness/terminal.h"

namespace {

constexpr int first = 0;   // the waiting program, whose output goes into the pipe
constexpr int second = 1;  // the pager

// Ended at its key (or by SIGPIPE, when the pager quit before the last
// line): the two ways a waiting program may end here.
bool ended_well(const JobEvent& ended) {
    return exited_with(ended.status, 0) || (WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGPIPE);
}

// Once the pager's screen shows and it waits for keys, `q_after_ms` later,
// types q for the pager, which must end it: while the pager has the
// terminal, its keys are its own. Then one key, with no Enter, ends the
// waiting program.
void quit_pager_then_press_a_key(Terminal& terminal, const std::string& screen, int q_after_ms) {
    std::string shown = read_until(terminal, screen);
    wait_until_asleep(terminal, second);
    std::this_thread::sleep_for(std::chrono::milliseconds(q_after_ms));
    type(terminal, "q");
    // The waiting program may end first, by SIGPIPE, when the pager has
    // quit before its last line; with status 0 it would have taken the q.
    bool waiter_ended = false;
    JobEvent ended = next_end(terminal, shown);
    if (ended.which == first) {
        EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGPIPE)
            << "the wait took the pager's q: status " << ended.status;
        waiter_ended = true;
        ended = next_end(terminal, shown);
    }
    EXPECT_EQ(ended.which, second) << "q did not end the pager";
    EXPECT_TRUE(exited_with(ended.status, 0)) << "pager: status " << ended.status;
    if (!waiter_ended) {
        type(terminal, "k");
        const JobEvent waiter = next_end(terminal, shown);
        EXPECT_EQ(waiter.which, first) << "one key did not end the wait";
        EXPECT_TRUE(ended_well(waiter)) << "status " << waiter.status;
    }
    wait_for_exit(terminal, shown);
}

// Trials that left another mode.
int run_pager_trials(unsigned seed, int trials) {
    const termios mode = default_terminal_mode();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 300);
    std::uniform_int_distribution<int> q_after(0, 300);
    int failures = 0;
    for (int trial = 0; trial < trials && !::testing::Test::HasFailure(); ++trial) {
        Pipeline pager{PAGER_PATH};
        (trial % 2 == 0 ? pager.first_delay_ms : pager.second_delay_ms) = delay(random);
        const int q_after_ms = q_after(random);
        SCOPED_TRACE("waiter after " + std::to_string(pager.first_delay_ms) + " ms, pager after " +
                     std::to_string(pager.second_delay_ms) + " ms, q after " + std::to_string(q_after_ms) + " ms");
        Terminal terminal = start_pipeline_on_terminal({KEY_PROBE_PATH, "solve"}, pager, mode);
        quit_pager_then_press_a_key(terminal, "(pager)", q_after_ms);
        if (!terminal_mode_is(terminal, mode)) {
            ++failures;
            termios left{};
            tcgetattr(terminal.slave, &left);
            // Which trial, and what was left: enough to tell one program's mode from another's.
            ADD_FAILURE() << "another mode left: lflag " << std::hex << left.c_lflag << " iflag " << left.c_iflag
                          << ", not lflag " << mode.c_lflag << " iflag " << mode.c_iflag;
        }
        close_terminal(terminal);
    }
    return failures;
}

// Several lanes of trials at once, each on terminals of its own: the trials
// are mostly waiting.
int run_lanes_of_pager_trials(int lanes, int trials_per_lane) {
    std::vector<int> failures(static_cast<std::size_t>(lanes));
    std::vector<std::thread> running;
    running.reserve(failures.size());
    for (std::size_t lane = 0; lane < failures.size(); ++lane) {
        running.emplace_back([&failures, lane, trials_per_lane] {
            failures[lane] = run_pager_trials(20261215u + static_cast<unsigned>(lane), trials_per_lane);
        });
    }
    int all = 0;
    for (std::size_t lane = 0; lane < failures.size(); ++lane) {
        running[lane].join();
        all += failures[lane];
    }
    return all;
}

// A pager started up to 300 ms before or after the waiting program, and its
// q typed up to 300 ms after its screen shows: before the program's last
// line or well after its wait has begun. The q is the pager's every time.
TEST(SharedTerminal, APagerAndTheWaitLeaveTheModeFoundAtAnyTiming) {
    // An emulator runs fewer, one by one on the main thread: qemu-i386 hangs
    // in a fork from any other thread.
    const int trials = under_emulator() ? 20 : 240;
    const int failures =
        under_emulator() ? run_pager_trials(20261215u, trials) : run_lanes_of_pager_trials(8, trials / 8);
    EXPECT_EQ(failures, 0) << failures << " of " << trials << " trials left another mode";
}

// The real less, where it is installed, with the whole towertime: its
// lines fill less's screen, so that less reads its keys rather than
// waiting for more lines. less shows its prompt, a colon, at the foot of
// its screen, and (END) there once it has seen the end of its input, which
// towertime closes before its wait.
class TowertimeIntoLess : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/less", X_OK) != 0) GTEST_SKIP() << "less is not installed";
        // The harness starts every program through the emulator, and less is this machine's own.
        if (under_emulator()) GTEST_SKIP() << "less runs on this machine, not under the emulator";
        setenv("TERM", "xterm", 1);
        unsetenv("LESS");
        unsetenv("LESSOPEN");
        unsetenv("LESSCLOSE");
    }
    void TearDown() override { close_terminal(terminal); }

    // As a user: G at less's prompt, and once less shows (END) and both
    // programs wait, towertime for its key and less for its next one.
    void start(const Job& job = {}) {
        terminal = start_pipeline_on_terminal(TOWERTIME_PATH, {"/usr/bin/less"}, mode, job);
        shown = read_until(terminal, ":");
        wait_until_asleep(terminal, second);
        type(terminal, "G");
        shown = read_until(terminal, "(END)", 1, shown);
        wait_until_asleep(terminal, first);
        wait_until_asleep(terminal, second);
    }

    // The key `typed` ends the job's program `which`; its wait status.
    int ended_by(const char* typed, int which, const char* what) {
        type(terminal, typed);
        const JobEvent ended = next_end(terminal, shown);
        EXPECT_EQ(ended.which, which) << what;
        return ended.status;
    }

    // Both have ended: the terminal is left in the mode it had before the job.
    void both_have_ended() {
        wait_for_exit(terminal, shown);
        EXPECT_TRUE(terminal_mode_is(terminal, mode));
    }

    // q quits less, then one key ends towertime.
    void quit_less_then_press_a_key() {
        EXPECT_TRUE(exited_with(ended_by("q", second, "q did not end less"), 0));
        EXPECT_TRUE(exited_with(ended_by("k", first, "one key did not end towertime"), 0));
        both_have_ended();
    }

    termios mode = default_terminal_mode();
    Terminal terminal;
    std::string shown;
};

TEST_F(TowertimeIntoLess, GThenQQuitsLessAndOneKeyEndsTowertime) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        start();
        quit_less_then_press_a_key();
        close_terminal(terminal);
    }
}

// As `towertime | less` in a shell: Ctrl+Z while less shows stops the job,
// the shell has its own mode back, and after `fg` q ends less and one key
// towertime.
TEST_F(TowertimeIntoLess, CtrlZStopsTheJobAndFgGoesOn) {
    const termios line_editor = keys_one_by_one(mode);
    start({.job_control = true, .shell_mode = &line_editor});
    type(terminal, "\x1a");
    ASSERT_TRUE(has_stopped(terminal)) << "Ctrl+Z did not stop the job";
    EXPECT_TRUE(terminal_mode_is(terminal, line_editor));
    bring_to_foreground(terminal);
    wait_until_asleep(terminal, second);
    quit_less_then_press_a_key();
}

// Ctrl+C while less shows ends towertime by SIGINT, the usual way; less
// stays, and one q ends it.
TEST_F(TowertimeIntoLess, CtrlCEndsTowertimeAndLessStays) {
    start({.job_control = true});
    const int status = ended_by("\x03", first, "Ctrl+C did not end towertime");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "towertime: status " << status;
    wait_until_asleep(terminal, second);
    EXPECT_TRUE(exited_with(ended_by("q", second, "q did not end less"), 0));
    both_have_ended();
}

// `towertime | towertime`: each ends at a key of its own. The first may
// also end by SIGPIPE, when the second has gone before its last line.
TEST(SharedTerminal, TwoWaitingProgramsEndAtTwoKeysAndLeaveTheModeFound) {
    const termios mode = default_terminal_mode();
    Terminal terminal = start_pipeline_on_terminal(QUICK_TOWERTIME_PATH, {QUICK_TOWERTIME_PATH}, mode);
    std::string shown = read_until(terminal, "yk", 7);
    wait_for_raw_mode(terminal);
    for (int key = 0; key < 2; ++key) {
        type(terminal, "k");
        const JobEvent ended = next_end(terminal, shown);
        EXPECT_TRUE(ended.which == second ? exited_with(ended.status, 0) : ended_well(ended))
            << "program " << ended.which << ": status " << ended.status;
    }
    wait_for_exit(terminal, shown);
    EXPECT_TRUE(terminal_mode_is(terminal, mode));
    close_terminal(terminal);
}

// `towertime | sudo tee FILE`: the prompt of the job shows as towertime
// solves, and reads a line without echo. The quick towertime is held at its
// clock until the prompt shows, so that its wait begins with the prompt's
// mode on the terminal, as towertime's does after its solve.
class TowertimeIntoAPrompt : public ::testing::Test {
protected:
    void SetUp() override {
        gate = open_clock_gate();
        // As an interactive shell runs it: a job of its own in front.
        terminal = start_pipeline_on_terminal({QUICK_TOWERTIME_PATH, gate.path.c_str()}, {PROMPT_PATH}, mode,
                                              {.job_control = true});
        shown = read_until(terminal, "Password: ");
        give_reading(gate, 1000);
        give_reading(gate, 1850);
        // Past its last reading, the program's next sleep is its wait's.
        if (!wait_until_readings_taken(gate)) ADD_FAILURE() << "the quick towertime never read its clock";
        wait_until_asleep(terminal, first);
    }
    void TearDown() override {
        close_terminal(terminal);
        close_clock_gate(gate);
    }

    termios mode = default_terminal_mode();
    ClockGate gate;
    Terminal terminal;
    std::string shown;
};

// While the prompt reads its line, the wait leaves its mode be and reads
// nothing, so the line ends at Enter and is the prompt's; then one key ends
// the wait.
TEST_F(TowertimeIntoAPrompt, ThePromptGetsItsLineThenOneKeyEndsTheWait) {
    type(terminal, "secret\r");
    JobEvent ended = next_end(terminal, shown);
    EXPECT_EQ(ended.which, second) << "Enter did not end the prompt's line";
    EXPECT_TRUE(exited_with(ended.status, 0)) << "prompt: status " << ended.status;
    shown = read_until(terminal, "[secret]", 1, shown);
    wait_until_asleep(terminal, first);
    type(terminal, "k");
    ended = next_end(terminal, shown);
    EXPECT_EQ(ended.which, first);
    EXPECT_TRUE(exited_with(ended.status, 0)) << "the wait: status " << ended.status;
    wait_for_exit(terminal, shown);
    EXPECT_TRUE(terminal_mode_is(terminal, mode));
}

// Ctrl+C at the prompt ends the job as it would without the wait: both by
// SIGINT, and the prompt puts its mode back.
TEST_F(TowertimeIntoAPrompt, CtrlCAtThePromptEndsTheJob) {
    type(terminal, "\x03");
    for (int program = 0; program < 2; ++program) {
        const JobEvent ended = next_end(terminal, shown);
        EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGINT)
            << "program " << ended.which << ": status " << ended.status;
    }
    EXPECT_TRUE(comes_back_to(terminal, mode));
}

// A mode without echo that no program reads, as the user set it before
// `towertime | cat` or a program that crashed left it. What the user types
// lies unread for a second; then the wait takes the terminal up, reads its
// first key, and leaves the mode as it found it.
struct UsersMode {
    const char* name;
    termios mode;
    const char* typed;
    const char* left_unread;  // for the shell
};

class UsersModeWithoutEcho : public ::testing::TestWithParam<UsersMode> {};

TEST_P(UsersModeWithoutEcho, WhatTheUserTypesEndsTheWait) {
    const UsersMode& users = GetParam();
    Terminal terminal = start_pipeline_on_terminal(KEY_PROBE_PATH, {CAT_PATH}, users.mode);
    std::string shown;
    wait_until_asleep(terminal, first);
    type(terminal, users.typed);
    const JobEvent ended = end_of(terminal, first, shown);
    EXPECT_EQ(ended.which, first) << "the wait never ended";
    EXPECT_TRUE(exited_with(ended.status, 0)) << "the wait: status " << ended.status;
    wait_for_exit(terminal, shown);
    EXPECT_EQ(without_carriage_returns(shown), "97\n");
    EXPECT_TRUE(terminal_mode_is(terminal, users.mode));
    EXPECT_EQ(unread_input(terminal), users.left_unread);
    close_terminal(terminal);
}

termios raw_without_echo(termios mode) {
    mode = keys_one_by_one(mode);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN);
    return mode;
}

termios lines_without_echo(termios mode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    return mode;
}

INSTANTIATE_TEST_SUITE_P(Modes, UsersModeWithoutEcho,
                         ::testing::Values(
                             // `stty -icanon -echo`: a key.
                             UsersMode{"KeysOneByOne", keys_one_by_one(default_terminal_mode()), "a", ""},
                             // `stty raw -echo`: a key.
                             UsersMode{"Raw", raw_without_echo(default_terminal_mode()), "a", ""},
                             // `stty -echo`, which looks like a prompt's mode: a key alone stays
                             // in the line that the mode gathers, so a key and Enter; the Enter
                             // is the shell's.
                             UsersMode{"LinesWithoutEcho", lines_without_echo(default_terminal_mode()), "a\r", "\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
