// towertime and its key wait on a real (pseudo-)terminal.
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/key_table_test.h"
#include "tests/programs/quick_towertime.h"
#include "tests/terminal/harness/gtest_failures.h"
#include "tests/terminal/harness/terminal.h"
#include "tests/terminal/towertime_output.h"
#include "tests/text.h"

namespace {

// The report ends with seven lines in thousands of years.
std::string read_whole_report(const Terminal& terminal, std::string so_far = {}) {
    return read_until(terminal, "yk", 7, std::move(so_far));
}

class KeyPress : public ::testing::TestWithParam<SharedKey> {};

TEST_P(KeyPress, IsReadWholeAndTheTerminalRestored) {
    const SharedKey& key = GetParam();
    const termios mode = default_terminal_mode();
    Terminal terminal = start_on_terminal(KEY_PROBE_PATH, mode);
    wait_for_raw_mode(terminal);
    type(terminal, key.terminal_bytes);
    std::string output = read_until(terminal, "\n");
    EXPECT_TRUE(exited_with(wait_for_exit(terminal, output), 0));
    EXPECT_EQ(output, std::to_string(key.code) + "\r\n");
    termios after{};
    tcgetattr(terminal.slave, &after);
    EXPECT_TRUE(same_mode(after, mode));
    EXPECT_EQ(unread_input(terminal), "");
    close_terminal(terminal);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPress, ::testing::ValuesIn(shared_keys),
                         [](const ::testing::TestParamInfo<SharedKey>& info) { return std::string(info.param.name); });

// The key wait puts the terminal's mode back before it returns (console.h):
// the probe says the mode just before its wait and just after it, before its
// exit gives the terminal back, which would hide a wait that left its raw
// mode there. After a key, after Ctrl+C read as a key, after keys held (as
// towertime waits), and when a pager of the job set its own mode during the
// wait and put back, as it quit, the mode it found.
struct Restore {
    const char* name;
    bool hold;
    bool pager_meanwhile;
    const char* key;
    int code;
};

std::ostream& operator<<(std::ostream& out, const Restore& restore) { return out << restore.name; }

class KeyWait : public ::testing::TestWithParam<Restore> {};

TEST_P(KeyWait, PutsTheModeFromBeforeItBackBeforeItReturns) {
    const Restore& restore = GetParam();
    Redirects redirects;
    redirects.output_to_pipe = restore.pager_meanwhile;
    Terminal terminal = start_on_terminal(Command(MODE_PROBE_PATH, restore.hold ? "hold" : nullptr),
                                          default_terminal_mode(), redirects);
    std::string output = read_until(terminal, "\n");
    wait_for_raw_mode(terminal);
    if (restore.pager_meanwhile) {
        termios found{};
        tcgetattr(terminal.slave, &found);
        const termios pagers = keys_one_by_one(found);
        tcsetattr(terminal.slave, TCSANOW, &pagers);
        tcsetattr(terminal.slave, TCSANOW, &found);
    }
    type(terminal, restore.key);
    output = without_carriage_returns(read_until(terminal, "\n", 3, output));
    EXPECT_TRUE(exited_with(wait_for_exit(terminal, output), 0));
    close_terminal(terminal);
    std::istringstream lines(output);
    std::string before;
    std::string key;
    std::string after;
    std::getline(lines, before);
    std::getline(lines, key);
    std::getline(lines, after);
    ASSERT_EQ(before.rfind("before ", 0), 0U) << output;
    EXPECT_EQ(key, "key " + std::to_string(restore.code));
    EXPECT_EQ(after.substr(after.find(' ') + 1), before.substr(before.find(' ') + 1)) << "the mode that the wait left";
}

const Restore restores[] = {
    {"AfterAKey", false, false, "x", 'x'},
    {"AfterCtrlCReadAsAKey", false, false, "\x03", 3},
    {"AfterKeysWereHeld", true, false, "x", 'x'},
    {"WhenAPagerSetItsModeMeanwhile", false, true, "x", 'x'},
};

INSTANTIATE_TEST_SUITE_P(Restores, KeyWait, ::testing::ValuesIn(restores),
                         [](const ::testing::TestParamInfo<Restore>& info) { return std::string(info.param.name); });

struct EndingSignal {
    const char* name;
    int number;
};

std::ostream& operator<<(std::ostream& out, const EndingSignal& signal) { return out << signal.name; }

// A signal that ends the process during the wait leaves the terminal as the user had it.
class SignalWhileWaiting : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(SignalWhileWaiting, EndsTheProcessWithTheModeRestored) {
    const termios mode = default_terminal_mode();
    Terminal terminal = start_on_terminal(KEY_PROBE_PATH, mode);
    wait_for_raw_mode(terminal);
    kill(terminal.child, GetParam().number);
    std::string output;
    const int status = wait_for_exit(terminal, output);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().number) << "status " << status;
    EXPECT_TRUE(comes_back_to(terminal, mode));
    EXPECT_EQ(output, "");
    close_terminal(terminal);
}

const EndingSignal ending_signals[] = {
    {"Hangup", SIGHUP},         {"Terminate", SIGTERM}, {"User1", SIGUSR1}, {"Alarm", SIGALRM},
#ifdef SIGRTMIN
    {"RealTime", SIGRTMIN + 1},
#endif
};

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWaiting, ::testing::ValuesIn(ending_signals),
                         [](const ::testing::TestParamInfo<EndingSignal>& info) {
                             return std::string(info.param.name);
                         });

// Signals that come close together, while a handler for the first one may
// still be running: the process ends by the first, in the mode it found.
TEST(KeyProbe, EndsInTheModeFoundWhenSignalsComeCloseTogether) {
    // This is about when the kernel delivers signals. qemu-user queues and
    // delivers them itself, and now and then (about once in a thousand
    // trials, under load) ends the guest by SIGINT before its handler has
    // run to the end, whatever the handler does.
    if (under_emulator()) GTEST_SKIP() << "signal delivery under an emulator is the emulator's own";
    struct Burst {
        const char* name;
        std::vector<int> signals;
    };
    const Burst bursts[] = {{"SIGINT twice", {SIGINT, SIGINT}},
                            {"SIGTERM twice", {SIGTERM, SIGTERM}},
                            {"SIGINT, SIGTSTP, SIGCONT", {SIGINT, SIGTSTP, SIGCONT}}};
    constexpr int trials = 200;
    const termios mode = default_terminal_mode();
    for (const Burst& burst : bursts) {
        int failures = 0;
        for (int trial = 0; trial < trials; ++trial) {
            Terminal terminal = start_on_terminal(KEY_PROBE_PATH, mode);
            wait_for_raw_mode(terminal);
            // 0 to 295 microseconds apart: before, during and after the first handler.
            const auto gap = std::chrono::microseconds(trial % 60 * 5);
            for (const int number : burst.signals) {
                const auto next = std::chrono::steady_clock::now() + gap;
                kill(terminal.child, number);
                while (std::chrono::steady_clock::now() < next) {
                }
            }
            int status = 0;
            waitpid(terminal.child, &status, 0);
            terminal.child = -1;
            terminal.program = -1;
            termios after{};
            tcgetattr(terminal.slave, &after);
            if (!WIFSIGNALED(status) || WTERMSIG(status) != burst.signals.front() || !same_mode(after, mode))
                ++failures;
            close_terminal(terminal);
        }
        EXPECT_EQ(failures, 0) << burst.name << ": " << failures << " of " << trials << " trials";
    }
}

// A flood of ESC bytes is one key, cut off at its limit; the rest is left unread.
TEST(KeyProbe, TakesARunOfEscapeAsOneOverlongKey) {
    termios mode = default_terminal_mode();
    // Once the wait is over, the rest of the run would be echoed.
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    Terminal terminal = start_on_terminal(KEY_PROBE_PATH, mode);
    wait_for_raw_mode(terminal);
    std::string output;
    const int status = type_until_exit(terminal, std::string(110'000, '\x1b'), output);
    EXPECT_TRUE(exited_with(status, 0)) << "status " << status;
    EXPECT_EQ(output, std::to_string(key_other) + "\r\n");
    EXPECT_TRUE(comes_back_to(terminal, mode));
    close_terminal(terminal);
}

// towertime itself, for the tests of a whole run; its quick twin, with a
// clock the test gives it, for the rest: its output is the same to the byte
// every time, and a test can hold it at either reading of its clock (at the
// start of the solve, and after "Ende!") to act during the solve.
struct Program {
    const char* path;
    bool quick;
};
constexpr Program full_towertime{TOWERTIME_PATH, false};
constexpr Program quick_towertime{QUICK_TOWERTIME_PATH, true};

class Towertime : public ::testing::Test {
protected:
    void TearDown() override {
        close_terminal(terminal);
        close_clock_gate(gate);
        stop_holding(dev_tty_holder);
        if (!readings.empty()) unlink(readings.c_str());
    }

    // The quick towertime reads its clock from a file of fixed readings, or
    // through the gate once hold_at_each_reading has opened it.
    Command command() {
        const char* clock = nullptr;
        if (program.quick) {
            if (gate.fd < 0 && readings.empty()) readings = temporary_file(quick_clock_readings);
            clock = gate.fd >= 0 ? gate.path.c_str() : readings.c_str();
        }
        return {program.path, clock};
    }

    void start(const Redirects& redirects = {}) { terminal = start_on_terminal(command(), mode, redirects); }

    // As a shell with job control runs it.
    void start_job(const Job& job) { terminal = start_job_on_terminal(command(), mode, job); }

    void hold_at_each_reading() { gate = open_clock_gate(); }

    // Held at the start of the solve: lets it solve to "Ende!", where it is
    // held again, its end not yet timed.
    std::string solve_to_the_end_line(std::string output = {}) {
        give_reading(gate, 1000);
        return read_until(terminal, "Ende!", 1, std::move(output));
    }

    // Held after "Ende!": lets it go on to the report and the wait.
    void finish_the_solve() { give_reading(gate, 1850); }

    // Runs towertime to its end with `keys` typed once it waits; returns the output.
    std::string run_and_press(const std::string& keys, const Redirects& redirects = {}) {
        start(redirects);
        std::string output = read_whole_report(terminal);
        wait_for_raw_mode(terminal);
        type(terminal, keys);
        status = wait_for_exit(terminal, output);
        return output;
    }

    void expect_output(const std::string& output) const {
        const std::string text = terminal.output == terminal.master ? without_carriage_returns(output) : output;
        if (program.quick)
            EXPECT_EQ(text, expected_quick_towertime_output());
        else
            EXPECT_EQ(towertime_output_fault(text), "");
    }

    void expect_clean_exit(const std::string& output) {
        EXPECT_TRUE(exited_with(status, 0)) << "status " << status;
        expect_output(output);
        termios after{};
        tcgetattr(terminal.slave, &after);
        EXPECT_TRUE(same_mode(after, mode));
        EXPECT_EQ(unread_input(terminal), "");
    }

    // Under job control: the job stops (at the wait, a job in the background
    // does), leaving the terminal in the mode `in_front`; brought to the
    // foreground, it ends at a key, every byte as expected.
    void stops_then_ends_in_front(std::string output, const termios& in_front) {
        ASSERT_TRUE(has_stopped(terminal));
        EXPECT_TRUE(terminal_mode_is(terminal, in_front));
        bring_to_foreground(terminal);
        wait_for_raw_mode(terminal);
        type(terminal, "k");
        status = wait_for_exit(terminal, output);
        expect_clean_exit(output);
    }

    termios mode = default_terminal_mode();
    // A shell's line editor, or a pager: its own mode while it has the terminal.
    termios line_editor = keys_one_by_one(mode);
    Program program = quick_towertime;
    std::string readings;
    ClockGate gate;
    LockHolder dev_tty_holder;
    Terminal terminal;
    int status = -1;
};

TEST_F(Towertime, PrintsEverythingThenEndsAtAKey) {
    program = full_towertime;
    expect_clean_exit(run_and_press("k"));
}

TEST_F(Towertime, CtrlCEndsTheWaitWithStatusZero) { expect_clean_exit(run_and_press("\x03")); }

// As `towertime | wc -l`: the output goes into a pipe, and no other program
// uses the terminal; the wait is raw all the same.
TEST_F(Towertime, CtrlCEndsTheWaitWhenOutputGoesToAPipe) {
    expect_clean_exit(run_and_press("\x03", {.output_to_pipe = true}));
}

TEST_F(Towertime, ConsumesAWholeFunctionKey) { expect_clean_exit(run_and_press("\x1b[15~")); }

TEST_F(Towertime, ReadsTheTerminalNotARedirectedStandardInput) {
    const std::string path = temporary_file("q\n");
    ASSERT_FALSE(path.empty());
    // Had it read standard input, it would have ended without taking this key.
    expect_clean_exit(run_and_press("k", {.stdin_file = path.c_str()}));
    unlink(path.c_str());
}

// As `towertime | less` or `towertime | wc -l`: the output ends before the
// wait, so that the program reading it has all of it, and its end, while
// towertime still waits for its key.
TEST_F(Towertime, EndsItsOutputBeforeWaiting) {
    start({.output_to_pipe = true});
    const std::string output = read_to_end(terminal);
    EXPECT_EQ(output, expected_quick_towertime_output());
    EXPECT_TRUE(still_running(terminal)) << "it ended without its key";
    wait_for_raw_mode(terminal);
    type(terminal, "k");
    std::string rest;
    status = wait_for_exit(terminal, rest);
    expect_clean_exit(output + rest);
}

// A pager at the other end of the pipe may save the terminal's mode as it
// starts, to put it back when it quits: it must find the user's, so keys
// are not held during the solve. The wait still reads its key raw.
TEST_F(Towertime, LeavesTheModeAloneDuringTheSolveWhenOutputGoesToAPipe) {
    hold_at_each_reading();
    start({.output_to_pipe = true});
    std::string output = solve_to_the_end_line();
    EXPECT_TRUE(terminal_mode_is(terminal, mode));
    finish_the_solve();
    output = read_whole_report(terminal, output);
    wait_for_raw_mode(terminal);
    type(terminal, "k");
    status = wait_for_exit(terminal, output);
    expect_clean_exit(output);
}

// Ctrl+C still interrupts the solve, and the terminal is left as it was.
TEST_F(Towertime, CtrlCDuringTheSolveEndsItWithTheModeRestored) {
    hold_at_each_reading();
    start();
    std::string output = solve_to_the_end_line();
    type(terminal, "\x03");
    status = wait_for_exit(terminal, output);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    EXPECT_TRUE(comes_back_to(terminal, mode));
    EXPECT_EQ(output.find("Scheiben"), std::string::npos);
}

// As `towertime | head` when head has gone: SIGPIPE ends it, the usual way.
TEST_F(Towertime, EndsBySigpipeWhenThePipeHasNoReader) {
    hold_at_each_reading();
    start({.output_to_pipe = true});
    close(terminal.output);
    terminal.output = terminal.master;
    give_reading(gate, 1000);
    std::string output;
    status = wait_for_exit(terminal, output);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
    EXPECT_TRUE(comes_back_to(terminal, mode));
    EXPECT_EQ(output, "");
}

TEST_F(Towertime, InterruptedWhileWaitingEndsWithTheModeRestored) {
    start();
    std::string output = read_whole_report(terminal);
    wait_for_raw_mode(terminal);
    kill(terminal.child, SIGINT);
    status = wait_for_exit(terminal, output);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    EXPECT_TRUE(comes_back_to(terminal, mode));
}

// Stopped (Ctrl+Z from a shell, or kill -TSTP), towertime gives the user
// back the terminal's mode; continued in front, it waits on for its key.
TEST_F(Towertime, StoppedWhileWaitingRestoresTheModeAndWaitsOnWhenContinued) {
    start_job({.job_control = true});
    std::string output = read_whole_report(terminal);
    wait_for_raw_mode(terminal);
    kill(terminal.program, SIGTSTP);
    stops_then_ends_in_front(output, mode);
}

// Ctrl+Z during the solve, then `bg`: the solve goes on in the background
// and the shell keeps its own mode; at the wait the job stops, as background
// readers do, and `fg` with a key ends it.
TEST_F(Towertime, SuspendedAndSentToTheBackgroundLeavesTheShellItsMode) {
    // Ctrl+Z makes the terminal itself drop the output still on its way to
    // the screen, unless told not to: every byte is to arrive here.
    mode.c_lflag |= NOFLSH;
    hold_at_each_reading();
    start_job({.job_control = true, .shell_mode = &line_editor});
    std::string output = solve_to_the_end_line();
    type(terminal, "\x1a");
    ASSERT_TRUE(has_stopped(terminal));
    EXPECT_TRUE(terminal_mode_is(terminal, line_editor));
    continue_in_background(terminal);
    finish_the_solve();
    output = read_whole_report(terminal, output);
    stops_then_ends_in_front(output, line_editor);
}

// Started with `&` while another program in front sets its own mode: that
// mode stays through the solve and the report, and the job stops at the wait.
TEST_F(Towertime, StartedInTheBackgroundLeavesTheModeOfTheProgramInFront) {
    start_job({.job_control = true, .in_background = true});
    tcsetattr(terminal.slave, TCSANOW, &line_editor);
    std::string output = read_whole_report(terminal);
    EXPECT_TRUE(terminal_mode_is(terminal, line_editor));
    stops_then_ends_in_front(output, line_editor);
}

// A job brought to the foreground while it solves (no signal tells it so)
// holds keys from its next print on: a key typed then is not echoed and
// ends the wait.
TEST_F(Towertime, BroughtToTheForegroundDuringTheSolveHoldsKeysFromThen) {
    hold_at_each_reading();
    start_job({.job_control = true, .in_background = true});
    bring_to_foreground(terminal);
    std::string output = solve_to_the_end_line();
    termios held{};
    tcgetattr(terminal.slave, &held);
    EXPECT_EQ(held.c_lflag & (ICANON | ECHO), 0u) << "keys not held after the first print in front";
    EXPECT_NE(held.c_lflag & ISIG, 0u) << "not held during the solve, only raw at the wait";
    type(terminal, "k");
    finish_the_solve();
    output = read_whole_report(terminal, output);
    status = wait_for_exit(terminal, output);
    expect_clean_exit(output);
}

// As `towertime | less` with less setting its own mode during the wait:
// towertime ends at the key and leaves that mode as it is.
TEST_F(Towertime, LeavesAModeThatAnotherProgramSetDuringTheWait) {
    start();
    std::string output = read_whole_report(terminal);
    wait_for_raw_mode(terminal);
    tcsetattr(terminal.slave, TCSANOW, &line_editor);
    type(terminal, "k");
    status = wait_for_exit(terminal, output);
    EXPECT_TRUE(exited_with(status, 0)) << "status " << status;
    expect_output(output);
    EXPECT_TRUE(terminal_mode_is(terminal, line_editor));
}

// A lock of /dev/tty, held by a process of another session (anyone may
// open /dev/tty), and the lock of the terminal's own device, held by one of
// ours: the timed solve neither sleeps nor asks for the lock (its prints
// make no call but their writes), and after it the program waits for the
// lock once at most, not at every look of its wait. Counted by the quick
// towertime itself, so that no time is judged.
TEST_F(Towertime, WaitsForNoLockThatAnotherProcessHolds) {
    const std::string waits = temporary_file("");
    const std::string output_file = temporary_file("");
    ASSERT_FALSE(waits.empty() || output_file.empty());
    hold_at_each_reading();
    dev_tty_holder = hold_lock_of_dev_tty();
    setenv("QUICK_TOWERTIME_WAITS", waits.c_str(), 1);
    start({.stdout_file = output_file.c_str()});
    unsetenv("QUICK_TOWERTIME_WAITS");
    wait_for_raw_mode(terminal, ICANON | ECHO);  // keys held: it has set up its terminal
    lock_terminal_device(terminal);
    give_reading(gate, 1000);
    finish_the_solve();
    wait_for_raw_mode(terminal);
    type(terminal, "k");
    std::string shown;
    status = wait_for_exit(terminal, shown);
    EXPECT_TRUE(exited_with(status, 0)) << "status " << status;
    EXPECT_EQ(file_text(output_file), expected_quick_towertime_output());
    EXPECT_TRUE(terminal_mode_is(terminal, mode));
    const std::string counts = file_text(waits);
    if (counts == "not counted\n") GTEST_SKIP() << "the quick towertime counts no waits on this system";
    std::istringstream read_counts(counts);
    std::string timed;
    std::string later;
    int timed_sleeps = -1;
    int timed_refusals = -1;
    int later_sleeps = -1;
    int later_refusals = -1;
    read_counts >> timed >> timed_sleeps >> timed_refusals >> later >> later_sleeps >> later_refusals;
    ASSERT_TRUE(read_counts && timed == "timed" && later == "after") << counts;
    EXPECT_GT(later_refusals, 0) << "the lock was never refused: nothing was tested; " << counts;
    EXPECT_EQ(timed_refusals, 0) << "the timed solve asked for the lock; " << counts;
    EXPECT_EQ(timed_sleeps, 0) << "the timed solve waited; " << counts;
    // One wait for the lock, a tenth of a second in steps of 5 ms, and the
    // pause before the key is read, with room to spare: waiting at every
    // print and every look of the wait sleeps hundreds of times.
    EXPECT_LE(later_sleeps, 30) << counts;
    unlink(waits.c_str());
    unlink(output_file.c_str());
}

struct EarlyKey {
    const char* name;
    std::string keys;
};

std::ostream& operator<<(std::ostream& out, const EarlyKey& key) { return out << key.name; }

class KeyTypedDuringTheSolve : public Towertime, public ::testing::WithParamInterface<EarlyKey> {};

// Typed during the solve, on a terminal in its usual mode: not echoed into
// the output, not taken by line editing, and it ends the wait.
TEST_P(KeyTypedDuringTheSolve, EndsTheWaitUnechoed) {
    hold_at_each_reading();
    start();
    std::string output = solve_to_the_end_line();
    type(terminal, GetParam().keys);
    finish_the_solve();
    output = read_until(terminal, "yk", 7, output);
    status = wait_for_exit(terminal, output);
    expect_clean_exit(output);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTypedDuringTheSolve,
                         ::testing::Values(EarlyKey{"Backspace", "\x7f"}, EarlyKey{"CtrlU", "\x15"},
                                           EarlyKey{"Up", "\x1b[A"}, EarlyKey{"Letter", "k"}),
                         [](const ::testing::TestParamInfo<EarlyKey>& info) { return std::string(info.param.name); });

TEST(TowertimeWithoutTerminal, ExitsRightAfterTheReport) {
    std::string output;
    const int status = run_without_terminal(TOWERTIME_PATH, output);
    EXPECT_TRUE(exited_with(status, 0)) << "status " << status;
    EXPECT_EQ(towertime_output_fault(output), "");
}

}  // namespace
