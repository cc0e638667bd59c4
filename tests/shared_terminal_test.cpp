// towertime's key wait on a terminal that other programs of its job use
// too: a pager reading its output (`towertime | less`), or another towertime.
// Whatever the order and timing, once every program of the job has ended
// the terminal is in the mode it had before the job.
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
#include <vector>

#include "tests/terminal.h"

namespace {

constexpr int first = 0;   // the waiting program, whose output goes into the pipe
constexpr int second = 1;  // the pager

// Ended at its key (or by SIGPIPE, when the pager quit before the last
// line): the two ways a waiting program may end here.
bool ended_well(const Ended& ended) {
    return exited_with(ended.status, 0) || (WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGPIPE);
}

struct Outcome {
    bool waiter_took_q = false;  // the q meant for the pager ended the wait instead
};

// Keys for the pager before its q, and what it shows once it has them.
struct PagerKeys {
    std::string keys;
    std::string then_shows;
};

// Types q for the pager, as a user would once its screen shows and it waits
// for keys (and, with `q_after_ms` -1, once the first program waits, else
// that much later), then a key for whichever program is left. The pager's
// end leaves the wait to end at one key, with no Enter.
Outcome quit_pager_then_press_a_key(Terminal& terminal, const std::string& screen, int q_after_ms,
                                    const PagerKeys& before_q = {}) {
    Outcome outcome;
    std::string shown = read_until(terminal, screen);
    wait_until_asleep(terminal, second);
    if (q_after_ms < 0)
        wait_for_raw_mode(terminal, ISIG);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(q_after_ms));
    if (!before_q.keys.empty()) {
        type(terminal, before_q.keys);
        shown = read_until(terminal, before_q.then_shows, 1, shown);
    }
    type(terminal, "q");
    const Ended ended = next_end(terminal, shown);
    EXPECT_NE(ended.which, -1) << "neither program ended at q";
    // The first program ends at a key with 0; by SIGPIPE once the pager has quit.
    outcome.waiter_took_q = ended.which == first && exited_with(ended.status, 0);
    if (ended.which == second) {
        EXPECT_TRUE(exited_with(ended.status, 0)) << "pager: status " << ended.status;
        type(terminal, "k");
        const Ended waiter = next_end(terminal, shown);
        EXPECT_EQ(waiter.which, first) << "one key did not end the wait";
        EXPECT_TRUE(ended_well(waiter)) << "status " << waiter.status;
    } else if (outcome.waiter_took_q) {
        type(terminal, "q");
        EXPECT_EQ(next_end(terminal, shown).which, second) << "the pager did not end at its q";
    } else if (ended.which == first) {
        EXPECT_TRUE(ended_well(ended)) << "status " << ended.status;
        EXPECT_EQ(next_end(terminal, shown).which, second) << "the first program's pipe broke, yet the pager runs";
    }
    wait_for_exit(terminal, shown);
    return outcome;
}

struct Tally {
    int failures = 0;  // trials that left another mode
    int taken_by_waiter = 0;
};

// A pager started up to 300 ms before or after the program, and its q
// typed up to 300 ms after its screen shows: before the program's last line
// or well after its wait has begun.
Tally run_pager_trials(unsigned seed, int trials) {
    const termios mode = default_terminal_mode();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 300);
    std::uniform_int_distribution<int> q_after(0, 300);
    Tally tally;
    for (int trial = 0; trial < trials && !::testing::Test::HasFailure(); ++trial) {
        Pipeline pager{PAGER_PATH};
        (trial % 2 == 0 ? pager.first_delay_ms : pager.second_delay_ms) = delay(random);
        const int q_after_ms = q_after(random);
        SCOPED_TRACE("waiter after " + std::to_string(pager.first_delay_ms) + " ms, pager after " +
                     std::to_string(pager.second_delay_ms) + " ms, q after " + std::to_string(q_after_ms) + " ms");
        Terminal terminal = start_pipeline_on_terminal({KEY_PROBE_PATH, "solve"}, pager, mode);
        const bool waiter_took_q = quit_pager_then_press_a_key(terminal, "(pager)", q_after_ms).waiter_took_q;
        tally.taken_by_waiter += waiter_took_q ? 1 : 0;
        if (!terminal_mode_is(terminal, mode)) {
            ++tally.failures;
            termios left{};
            tcgetattr(terminal.slave, &left);
            // Which trial, and what was left: enough to tell one program's mode from another's.
            ADD_FAILURE() << "another mode left" << (waiter_took_q ? " (the wait took the q)" : "") << ": lflag "
                          << std::hex << left.c_lflag << " iflag " << left.c_iflag << ", not lflag " << mode.c_lflag
                          << " iflag " << mode.c_iflag;
        }
        close_terminal(terminal);
    }
    return tally;
}

// Several lanes of trials at once, each on terminals of its own: the trials
// are mostly waiting.
Tally run_lanes_of_pager_trials(int lanes, int trials_per_lane) {
    std::vector<Tally> tallies(static_cast<std::size_t>(lanes));
    std::vector<std::thread> running;
    running.reserve(tallies.size());
    for (std::size_t lane = 0; lane < tallies.size(); ++lane) {
        running.emplace_back([&tallies, lane, trials_per_lane] {
            tallies[lane] = run_pager_trials(20261215u + static_cast<unsigned>(lane), trials_per_lane);
        });
    }
    Tally all;
    for (std::size_t lane = 0; lane < tallies.size(); ++lane) {
        running[lane].join();
        all.failures += tallies[lane].failures;
        all.taken_by_waiter += tallies[lane].taken_by_waiter;
    }
    return all;
}

TEST(SharedTerminal, APagerAndTheWaitLeaveTheModeFoundAtAnyTiming) {
    // An emulator runs fewer, one by one on the main thread: qemu-i386 hangs
    // in a fork from any other thread.
    const int trials = under_emulator() ? 20 : 240;
    const Tally all = under_emulator() ? run_pager_trials(20261215u, trials) : run_lanes_of_pager_trials(8, trials / 8);
    EXPECT_EQ(all.failures, 0) << all.failures << " of " << trials << " trials left another mode";
    // Not a fault either way, only what happened.
    std::printf("the wait took the pager's q in %d of %d trials\n", all.taken_by_waiter, trials);
}

// The real less, where it is installed: G to its last line, which needs the
// end of its input, then q quits it at once, and one key ends towertime.
// The whole towertime: its 85 lines fill less's screen, so that less reads
// its keys rather than waiting for more lines.
TEST(SharedTerminal, TowertimeIntoLessLeavesTheModeFound) {
    if (access("/usr/bin/less", X_OK) != 0) GTEST_SKIP() << "less is not installed";
    // The harness starts every program through the emulator, and less is this machine's own.
    if (under_emulator()) GTEST_SKIP() << "less runs on this machine, not under the emulator";
    setenv("TERM", "xterm", 1);
    unsetenv("LESS");
    unsetenv("LESSOPEN");
    unsetenv("LESSCLOSE");
    const termios mode = default_terminal_mode();
    for (int run = 0; run < 3; ++run) {
        Terminal terminal = start_pipeline_on_terminal(TOWERTIME_PATH, {"/usr/bin/less"}, mode);
        // less shows its prompt, a colon, at the foot of its screen, and
        // (END) there once it has seen the end of its input.
        const Outcome outcome = quit_pager_then_press_a_key(terminal, ":", -1, {"G", "(END)"});
        EXPECT_FALSE(outcome.waiter_took_q) << "run " << run << ": q ended towertime, not less";
        EXPECT_TRUE(terminal_mode_is(terminal, mode)) << "run " << run;
        close_terminal(terminal);
    }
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
        const Ended ended = next_end(terminal, shown);
        EXPECT_TRUE(ended.which == second ? exited_with(ended.status, 0) : ended_well(ended))
            << "program " << ended.which << ": status " << ended.status;
    }
    wait_for_exit(terminal, shown);
    EXPECT_TRUE(terminal_mode_is(terminal, mode));
    close_terminal(terminal);
}

}  // namespace
